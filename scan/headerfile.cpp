#include "headerfile.h"

#include "failure.h"
#include "interrupted.h"
#include "nativename.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

QString NotAFile(bool folder)
{
    return folder ? Tr("it is a folder, not a file") : Tr("it is not a regular file");
}

#ifdef Q_OS_UNIX
// Opens read-only and keeps the descriptor only when it is a regular file.
// O_NONBLOCK: a FIFO put in the file's place must not hang the open; the
// type is checked on the open descriptor, so nothing can swap it in between.
int OpenRegularFile(const QByteArray& nativePath, QString& reason, qint64& size)
{
    const int fd = RetryInterrupted([&nativePath] {
        return ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    });
    if (fd == -1) {
        reason = SystemErrorText(errno);
        return -1;
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        reason = SystemErrorText(errno);
    } else if (!S_ISREG(status.st_mode)) {
        reason = NotAFile(S_ISDIR(status.st_mode));
    } else {
        size = qint64(status.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}
#endif

// QFile gets a handle made here. On Windows it is opened with a share mode
// that lets other programs read, write and delete the file while we read its
// header (QFile would ask for less); on Unix as for the POSIX backend.
bool OpenQFile(QFile& file, const QByteArray& nativePath, QString& reason, qint64& size)
{
#ifdef Q_OS_WIN
    const std::wstring path = QString::fromUtf8(nativePath).toStdWString();
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder in the file's place open too,
    // so that the check below can say what it is instead of "access denied".
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (!disk || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const bool folder = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        reason = disk && !folder ? WindowsErrorText(GetLastError()) : NotAFile(folder);
        CloseHandle(handle);
        return false;
    }
    size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        CloseHandle(handle);
        reason = SystemErrorText(errno);
        return false;
    }
#else
    const int fd = OpenRegularFile(nativePath, reason, size);
    if (fd == -1)
        return false;
#endif
    if (file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    reason = AsReason(file.errorString());
#ifdef Q_OS_WIN
    _close(fd);
#else
    ::close(fd);
#endif
    return false;
}

} // namespace

namespace {

HeaderFileHooks& Hooks()
{
    static HeaderFileHooks hooks;
    return hooks;
}

} // namespace

ScopedHeaderFileHooks::ScopedHeaderFileHooks(HeaderFileHooks newHooks)
{
    Hooks() = std::move(newHooks);
}

ScopedHeaderFileHooks::~ScopedHeaderFileHooks()
{
    Hooks() = {};
}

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
    if (const HeaderFileHooks& hooks = Hooks(); hooks.beforeOpen)
        hooks.beforeOpen(m_path);
    QString reason;
    switch (m_backend) {
#ifdef Q_OS_UNIX
    case FileBackend::Posix:
        m_fd = OpenRegularFile(m_path, reason, m_size);
        if (m_fd != -1) {
            Opened();
            return;
        }
        break;
#endif
    case FileBackend::Qt:
        m_file = std::make_unique<QFile>();
        if (OpenQFile(*m_file, m_path, reason, m_size)) {
            Opened();
            return;
        }
        m_file.reset();
        break;
    }
    throw Failure(Tr("Cannot open “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path));
}

void HeaderFile::Opened()
{
    if (const HeaderFileHooks& hooks = Hooks(); hooks.afterOpen)
        hooks.afterOpen(m_path);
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
            const ssize_t got = RetryInterrupted([&] {
                return ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
            });
            if (got == 0)
                break;
            if (got < 0)
                ReadFailed(SystemErrorText(errno));
            done += got;
        }
        return done;
    }
#endif
    if (!m_file)
        ReadFailed(Tr("the file is not open"));
    if (!m_file->seek(offset)) {
        // Seeking past the end is allowed and reads nothing; a failed seek is not.
        ReadFailed(AsReason(m_file->errorString()));
    }
    while (done < size) {
        const qint64 got = m_file->read(data + done, size - done);
        if (got == 0)
            break;
        if (got < 0)
            ReadFailed(AsReason(m_file->errorString()));
        done += got;
    }
    return done;
}
