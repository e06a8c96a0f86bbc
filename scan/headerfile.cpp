#include "headerfile.h"

#include "failure.h"
#include "folder.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Windows opens with a share mode: let other programs read, write and delete
// the file while we read its header. QFile asks for less, so the handle is
// made here and given to QFile.
bool OpenQFile(QFile& file, const QByteArray& nativePath)
{
#ifdef Q_OS_WIN
    const std::wstring path = QString::fromUtf8(nativePath).toStdWString();
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.setFileName(QString::fromUtf8(nativePath));
        return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
#else
    file.setFileName(QFile::decodeName(nativePath));
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered | QIODevice::ExistingOnly);
#endif
}

} // namespace

FileBackend DefaultFileBackend()
{
#ifdef Q_OS_UNIX
    return FileBackend::Posix;
#else
    return FileBackend::Qt;
#endif
}

std::vector<FileBackend> AvailableFileBackends()
{
#ifdef Q_OS_UNIX
    return {FileBackend::Posix, FileBackend::Qt};
#else
    return {FileBackend::Qt};
#endif
}

HeaderFile::HeaderFile(QByteArray nativePath, FileBackend backend)
    : m_path(std::move(nativePath)), m_backend(backend)
{
    QString reason;
    switch (m_backend) {
#ifdef Q_OS_UNIX
    case FileBackend::Posix:
        // O_NONBLOCK: a FIFO put in the file's place must not hang the scan.
        do {
            m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        } while (m_fd == -1 && errno == EINTR);
        if (m_fd != -1)
            return;
        reason = SystemErrorText(errno);
        break;
#endif
    case FileBackend::Qt:
        m_file = std::make_unique<QFile>();
        if (OpenQFile(*m_file, m_path))
            return;
        reason = m_file->errorString();
        m_file.reset();
        break;
    }
    throw Failure(Tr("Cannot open “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path));
}

HeaderFile::~HeaderFile()
{
    Close();
}

bool HeaderFile::IsOpen() const
{
    return m_fd != -1 || m_file;
}

void HeaderFile::Close()
{
#ifdef Q_OS_UNIX
    if (m_fd != -1) {
        // A read-only descriptor has nothing to lose at close; close() is not
        // retried on EINTR since the descriptor is gone either way on Linux.
        ::close(m_fd);
        m_fd = -1;
    }
#endif
    m_file.reset();
}

void HeaderFile::ReadFailed(const QString& reason) const
{
    throw Failure(Tr("Cannot read “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path));
}

qsizetype HeaderFile::ReadAt(qint64 offset, char* data, qsizetype size)
{
    qsizetype done = 0;
#ifdef Q_OS_UNIX
    if (m_fd != -1) {
        while (done < size) {
            const ssize_t got =
                ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ReadFailed(SystemErrorText(errno));
            }
            done += got;
        }
        return done;
    }
#endif
    if (!m_file)
        ReadFailed(Tr("the file is not open"));
    if (!m_file->seek(offset)) {
        // Seeking past the end is allowed and reads nothing; a failed seek is not.
        ReadFailed(m_file->errorString());
    }
    while (done < size) {
        const qint64 got = m_file->read(data + done, size - done);
        if (got == 0)
            break;
        if (got < 0)
            ReadFailed(m_file->errorString());
        done += got;
    }
    return done;
}
