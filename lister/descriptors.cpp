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
    // Without a lock while there is room, as there nearly always is: every
    // file read passes here.
    for (qint64 files = m_files.load(); files == 0 || files + m_folders.load() < m_room;)
        if (m_files.compare_exchange_weak(files, files + 1))
            return true;
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    bool taken = false;
    while (!taken && !stop.load()) {
        qint64 files = m_files.load();
        taken = (files == 0 || files + m_folders.load() < m_room) &&
                m_files.compare_exchange_strong(files, files + 1);
        if (!taken)
            m_closed.wait(lock);
    }
    --m_waiting;
    return taken;
}

void Descriptors::Give()
{
    m_files.fetch_sub(1);
    Closed();
}

void Descriptors::FolderOpened()
{
    m_folders.fetch_add(1);
}

bool Descriptors::Spare(qint64 count) const
{
    return m_files.load() + m_folders.load() + count <= m_room;
}

void Descriptors::FolderClosed()
{
    m_folders.fetch_sub(1);
    Closed();
}

// A waiter counts itself, then looks at the counts, under the mutex; a
// close changes the counts, then looks for waiters: one always sees the
// other, and the notice comes under the mutex, after the waiter's look.
void Descriptors::Closed()
{
    m_closes.fetch_add(1);
    if (m_waiting.load() > 0) {
        const std::lock_guard lock(m_mutex);
        m_closed.notify_all();
    }
}

qint64 Descriptors::Closes() const
{
    return m_closes.load();
}

bool Descriptors::WaitForClose(qint64 closes, const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    // The reader that asks holds its own turn: "another" is one more.
    m_closed.wait(lock,
                  [&] { return stop.load() || m_closes.load() > closes || m_files.load() <= 1; });
    --m_waiting;
    return !stop.load() && m_closes.load() > closes;
}

void Descriptors::Wake()
{
    const std::lock_guard lock(m_mutex);
    m_closed.notify_all();
}

} // namespace Lister
