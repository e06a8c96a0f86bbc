#include "headerfile.h"

#include "failure.h"
#include "interrupted.h"
#include "nativename.h"
#include "openfolder.h"
#include "paths.h"

#include <cerrno>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace {

QString NotAFile(bool folder)
{
    return folder ? Orvanel::tr("it is a folder, not a file")
                  : Orvanel::tr("it is not a regular file");
}

#ifndef Q_OS_WIN
// O_NONBLOCK: a FIFO put in the file's place must not hang the open. A file
// under a lease (a Samba or NFS server holds one on a file that a client has
// open) answers EWOULDBLOCK to such an open until the server has broken the
// lease, which takes it a moment: the open is tried again for a while.
int OpenNonBlocking(int folderDescriptor, const char* name)
{
    using namespace std::chrono;
    constexpr auto pause = milliseconds(10);
    const auto deadline = steady_clock::now() + milliseconds(leaseWaitMilliseconds);
    for (;;) {
        const int fd = RetryInterrupted([&] {
            return ::openat(folderDescriptor, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        });
        if (fd != -1 || (errno != EWOULDBLOCK && errno != EAGAIN) ||
            steady_clock::now() >= deadline)
            return fd;
        std::this_thread::sleep_for(pause);
    }
}

// A read that takes longer than this was not answered from memory.
constexpr auto slowRead = std::chrono::microseconds(500);

// One pread, and whether it had to wait for the disk. The first read of a
// file says so exactly where the file system can: asked not to wait, it
// fails with EAGAIN when the data is not in memory, and is then made as
// usual (one call more, only when the disk is waited on anyway).
ssize_t ReadOnce(int fd, char* data, size_t size, off_t offset, bool first, bool& waited)
{
    const auto plain = [&] {
        return RetryInterrupted([&] { return ::pread(fd, data, size, offset); });
    };
#ifdef RWF_NOWAIT
    if (first) {
        iovec buffer{data, size};
        const ssize_t got =
            RetryInterrupted([&] { return ::preadv2(fd, &buffer, 1, offset, RWF_NOWAIT); });
        if (got >= 0 ||
            (errno != EAGAIN && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS))
            return got;
        if (errno == EAGAIN) {
            waited = true;
            return plain();
        }
    }
#endif
    if (!first)
        return plain();
    // The file system cannot tell: the read's time does.
    const auto start = std::chrono::steady_clock::now();
    const ssize_t got = plain();
    waited = std::chrono::steady_clock::now() - start > slowRead;
    return got;
}
#endif

} // namespace

HeaderFile::HeaderFile(QByteArray nativePath) : m_path(std::move(nativePath))
{
#ifdef Q_OS_WIN
    Open(0, nullptr);
#else
    Open(AT_FDCWD, m_path.constData());
#endif
}

HeaderFile::HeaderFile(const OpenFolder& folder, QByteArrayView name)
    : m_path(FullPath(folder.NativePath(), name))
{
#ifdef Q_OS_WIN
    Open(0, nullptr);
#else
    Open(folder.Descriptor(), name.toByteArray().constData());
#endif
}

void HeaderFile::Open([[maybe_unused]] int folderDescriptor, [[maybe_unused]] const char* name)
{
    QString reason;
    int error = 0;
#ifdef Q_OS_WIN
    // By its extended form, so that a name such as CON.3dz is a file.
    const std::wstring path = ExtendedPath(m_path);
    // Other programs may read, write and delete the file while its header is
    // read. FILE_FLAG_BACKUP_SEMANTICS lets a folder in the file's place open
    // too, so that the check below can say what it is instead of "access
    // denied".
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = WindowsErrorText(GetLastError());
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
        if (disk && GetFileInformationByHandle(handle, &info) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            m_handle = handle;
            m_size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
            m_identity = {quint64(info.dwVolumeSerialNumber),
                          (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        } else {
            const bool folder = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            reason = disk && !folder ? WindowsErrorText(GetLastError()) : NotAFile(folder);
            CloseHandle(handle);
        }
    }
#else
    // The type is checked on the open descriptor, so nothing can swap in
    // another between the check and the read.
    const int fd = OpenNonBlocking(folderDescriptor, name);
    struct stat status
    {
    };
    if (fd == -1) {
        error = errno;
        reason = SystemErrorText(error);
    } else if (::fstat(fd, &status) != 0) {
        reason = SystemErrorText(errno);
        ::close(fd);
    } else if (!S_ISREG(status.st_mode)) {
        reason = NotAFile(S_ISDIR(status.st_mode));
        ::close(fd);
    } else {
        m_fd = fd;
        m_size = qint64(status.st_size);
        m_identity = {quint64(status.st_dev), quint64(status.st_ino)};
    }
#endif
    if (!IsOpen())
        throw Failure(Orvanel::tr("Cannot open “%1”: %2.").arg(DisplayName(m_path), reason),
                      DisplayName(m_path), error);
}

HeaderFile::~HeaderFile()
{
    Close();
}

bool HeaderFile::IsOpen() const
{
#ifdef Q_OS_WIN
    return m_handle != nullptr;
#else
    return m_fd != -1;
#endif
}

void HeaderFile::Close()
{
#ifdef Q_OS_WIN
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
#else
    if (m_fd != -1) {
        // A read-only descriptor has nothing to lose at close; close() is not
        // retried on EINTR since the descriptor is gone either way on Linux.
        ::close(m_fd);
        m_fd = -1;
    }
#endif
}

void HeaderFile::ReadFailed(const QString& reason) const
{
    throw Failure(Orvanel::tr("Cannot read “%1”: %2.").arg(DisplayName(m_path), reason),
                  DisplayName(m_path));
}

qsizetype HeaderFile::ReadAt(qint64 offset, char* data, qsizetype size)
{
    if (!IsOpen())
        ReadFailed(Orvanel::tr("the file is not open"));
    qsizetype done = 0;
    while (done < size) {
#ifdef Q_OS_WIN
        OVERLAPPED at{};
        const auto position = quint64(offset + done);
        at.Offset = DWORD(position & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD got = 0;
        if (!ReadFile(m_handle, data + done, DWORD(size - done), &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            ReadFailed(WindowsErrorText(error));
        }
#else
        const ssize_t got = ReadOnce(m_fd, data + done, size_t(size - done), off_t(offset + done),
                                     !m_readBefore, m_waited);
        m_readBefore = true;
        if (got < 0)
            ReadFailed(SystemErrorText(errno));
#endif
        if (got == 0)
            break;
        done += qsizetype(got);
    }
    return done;
}
