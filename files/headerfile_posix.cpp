#include "headerfile.h"

#include "failure.h"
#include "interrupted.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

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

} // namespace

void HeaderFile::Open(const OpenFolder* folder, QByteArrayView name)
{
    // Relative to the folder held open, or the path as it is.
    const QByteArray entry = folder ? name.toByteArray() : m_path;
    // The type is checked on the open descriptor, so nothing can swap in
    // another between the check and the read.
    const int fd = OpenNonBlocking(folder ? folder->Descriptor() : AT_FDCWD, entry.constData());
    if (fd == -1) {
        const int error = errno;
        OpenFailed(SystemErrorText(error), error);
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        const QString reason = SystemErrorText(errno);
        ::close(fd);
        OpenFailed(reason);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        OpenFailed(NotAFile(S_ISDIR(status.st_mode)));
    }
    m_fd = fd;
    m_size = qint64(status.st_size);
    m_identity = {quint64(status.st_dev), quint64(status.st_ino)};
}

bool HeaderFile::IsOpen() const
{
    return m_fd != -1;
}

void HeaderFile::Close()
{
    if (m_fd != -1) {
        // A read-only descriptor has nothing to lose at close; close() is not
        // retried on EINTR since the descriptor is gone either way on Linux.
        ::close(m_fd);
        m_fd = -1;
    }
}

qsizetype HeaderFile::ReadSome(qint64 offset, char* data, qsizetype size)
{
    const ssize_t got = ReadOnce(m_fd, data, size_t(size), off_t(offset), !m_readBefore, m_waited);
    m_readBefore = true;
    if (got < 0)
        ReadFailed(SystemErrorText(errno));
    return qsizetype(got);
}
