#include "readahead.h"

#include "interrupted.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void AdviseReadSoon([[maybe_unused]] const QByteArray& nativePath)
{
#ifdef Q_OS_LINUX
    // Without waiting for a FIFO's writer or a lease's break: a file that
    // does not open at once is not worth a hint.
    const int fd = RetryInterrupted([&] {
        return ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    });
    if (fd == -1)
        return;
    struct stat status
    {
    };
    // The first page holds the header.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ::posix_fadvise(fd, 0, 4096, POSIX_FADV_WILLNEED);
    ::close(fd);
#endif
}
