#include "replacement.h"

#include "nativename.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Lister {

ReplacementFile::~ReplacementFile()
{
    Discard();
}

#ifdef Q_OS_WIN

bool ReplacementFile::Open(const QByteArray& target)
{
    m_target = target;
    m_temporary =
        target + ".orvanel-" + QByteArray::number(QCoreApplication::applicationPid()) + ".tmp";
    m_stream = _wfopen(WideName(m_temporary).c_str(), L"wbx");
    return m_stream != nullptr;
}

bool ReplacementFile::Commit()
{
    std::FILE* stream = std::exchange(m_stream, nullptr);
    errno = 0;
    if (std::fclose(stream) != 0) {
        Discard();
        return false;
    }
    if (!MoveFileExW(WideName(m_temporary).c_str(), WideName(m_target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        errno = EACCES;
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacementFile::Discard()
{
    if (m_stream)
        std::fclose(std::exchange(m_stream, nullptr));
    if (!m_temporary.isEmpty())
        DeleteFileW(WideName(std::exchange(m_temporary, {})).c_str());
}

#else

bool ReplacementFile::Open(const QByteArray& target)
{
    m_target = target;
    struct stat before
    {
    };
    const bool existed = ::stat(target.constData(), &before) == 0;
    if (existed) {
        char* resolved = ::realpath(target.constData(), nullptr);
        if (!resolved)
            return false;
        m_target = QByteArray(resolved);
        std::free(resolved);
    }
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : m_target.first(std::max<qsizetype>(slash, 1));
    const QByteArray name = m_target.mid(slash + 1);
    m_temporary = folder + (folder.endsWith('/') ? "" : "/") + '.' + name + ".XXXXXX";
    const int fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (fd == -1) {
        m_temporary.clear();
        return false;
    }
    if (existed) {
        ::fchmod(fd, before.st_mode & 07777);
        // Root writes it for the file's owner; anyone else owns what they write.
        if (::geteuid() == 0 && ::fchown(fd, before.st_uid, before.st_gid) != 0) {
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        ::close(fd);
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::Commit()
{
    std::FILE* stream = std::exchange(m_stream, nullptr);
    errno = 0;
    if (std::fclose(stream) != 0 || ::rename(m_temporary.constData(), m_target.constData()) != 0) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacementFile::Discard()
{
    if (m_stream)
        std::fclose(std::exchange(m_stream, nullptr));
    if (!m_temporary.isEmpty())
        ::unlink(std::exchange(m_temporary, {}).constData());
}

#endif

} // namespace Lister
