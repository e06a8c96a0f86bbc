/*
 * Output goes to a temporary file in the target's own folder, which is renamed over the target
 * once it has closed without error. Open comes first and must succeed before the stream is written
 * to or Commit is called. The members record what is left to undo: a stream is still to be closed,
 * a non-empty temporary name still to be removed. Discard and the destructor work from these
 * alone.
 */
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
    // "x" makes the open fail if the name is already there, so no existing file is overwritten.
    m_stream = _wfopen(WideName(m_temporary).c_str(), L"wbx");
    return m_stream != nullptr;
}

namespace {

// Puts the file `from` in the place of `to`, written through to the disk;
// false, with errno set, when it cannot.
bool MoveOver(const QByteArray& from, const QByteArray& to)
{
    if (MoveFileExW(WideName(from).c_str(), WideName(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExW does not set errno, which callers read, so every failure is reported as EACCES.
    errno = EACCES;
    return false;
}

void Remove(const QByteArray& name)
{
    DeleteFileW(WideName(name).c_str());
}

} // namespace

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
    // "/a/b" gives folder "/a" and temporary "/a/.b.XXXXXX"; "/b" keeps the slash as its folder,
    // and "b" uses ".".
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : m_target.first(std::max<qsizetype>(slash, 1));
    const QByteArray name = m_target.mid(slash + 1);
    m_temporary = folder + (folder.endsWith('/') ? "" : "/") + '.' + name + ".XXXXXX";
    const int fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (fd == -1) {
        // No file was made, so Discard must find no name to remove.
        m_temporary.clear();
        return false;
    }
    if (existed) {
        ::fchmod(fd, before.st_mode & 07777);
        // Root writes it for the file's owner; anyone else owns what they write.
        if (::geteuid() == 0 && ::fchown(fd, before.st_uid, before.st_gid) != 0) {
        }
    } else {
        // The mask can be read only by setting it, so it is put back at once; 022 gives mode 0644.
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

namespace {

bool MoveOver(const QByteArray& from, const QByteArray& to)
{
    return ::rename(from.constData(), to.constData()) == 0;
}

void Remove(const QByteArray& name)
{
    ::unlink(name.constData());
}

} // namespace

#endif

bool ReplacementFile::Commit()
{
    // fclose ends the stream even when it fails, so Discard must not see it again.
    std::FILE* stream = std::exchange(m_stream, nullptr);
    errno = 0;
    if (std::fclose(stream) != 0 || !MoveOver(m_temporary, m_target)) {
        // Discard's own calls may change errno.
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
        Remove(std::exchange(m_temporary, {}));
}

} // namespace Lister
