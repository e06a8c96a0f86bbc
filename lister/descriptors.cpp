#include "descriptors.h"

#include <algorithm>
#include <limits>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/resource.h>
#endif

namespace Lister {

namespace {

// Kept free beyond what is open at the start: the output is open by then,
// but a library may still open a file or two.
constexpr qint64 margin = 8;

} // namespace

qint64 Descriptors::Available()
{
#ifdef Q_OS_WIN
    // Handles: no limit a run comes near.
    return std::numeric_limits<qint64>::max() / 2;
#else
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max() / 2;
    const auto most = qint64(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
    // Those open now: the standard streams, the output, and whatever else
    // the process was given. Counted below a bound, which is all that a
    // process started normally has in use.
    qint64 open = 0;
    for (int fd = 0; fd < std::min<qint64>(most, 4096); ++fd)
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return std::max<qint64>(1, most - open - margin);
#endif
}

bool Descriptors::Take(const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_mutex);
    m_closed.wait(lock,
                  [&] { return stop.load() || m_files == 0 || m_files + m_folders < m_room; });
    if (stop.load())
        return false;
    ++m_files;
    return true;
}

void Descriptors::Give()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_files;
        ++m_closes;
    }
    m_closed.notify_all();
}

void Descriptors::FolderOpened()
{
    const std::lock_guard lock(m_mutex);
    ++m_folders;
}

void Descriptors::FolderClosed()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_folders;
        ++m_closes;
    }
    m_closed.notify_all();
}

qint64 Descriptors::Closes() const
{
    const std::lock_guard lock(m_mutex);
    return m_closes;
}

bool Descriptors::WaitForClose(qint64 closes, const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_mutex);
    // The reader that asks holds its own turn: "another" is one more.
    m_closed.wait(lock, [&] { return stop.load() || m_closes > closes || m_files <= 1; });
    return !stop.load() && m_closes > closes;
}

void Descriptors::Wake()
{
    {
        const std::lock_guard lock(m_mutex);
    }
    m_closed.notify_all();
}

} // namespace Lister
