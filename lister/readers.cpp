#include "readers.h"

#include "failure.h"
#include "headerfile.h"
#include "headertext.h"

#include <algorithm>

#include <cerrno>
#include <optional>
#include <system_error>

namespace Lister {

namespace {

// A reader thread is woken for every this many files not yet taken.
constexpr qint64 filesAWakeIsFor = 4;

} // namespace

FileRead ReadListedFile(const OpenFolder* folder, QByteArrayView name, const QByteArray& path)
{
    FileRead read;
    try {
        // Nothing here reads ahead: whether a read waited is not asked.
        std::optional<HeaderFile> file;
        if (folder)
            file.emplace(*folder, name, HeaderFile::WaitCheck::None);
        else
            file.emplace(path, HeaderFile::WaitCheck::None);
        read.identity = file->Identity();
        read.details = ReadHeaderDetails(*file);
    } catch (const Failure& failure) {
        read.error = failure.Message();
        read.failed = true;
        read.noDescriptor = failure.SystemError() == EMFILE || failure.SystemError() == ENFILE;
    }
    return read;
}

FolderJob::FolderJob(std::shared_ptr<const OpenFolder> folder, NameList names,
                     std::shared_ptr<Descriptors> descriptors, LineMaker lines)
    : folder(std::move(folder)), names(std::move(names)), count(this->names.Count()),
      window(std::clamp<qint64>(count, 1, mostSlots)), roomStep(std::max<qint64>(1, window / 4)),
      descriptors(std::move(descriptors)), lines(std::move(lines)), slots(size_t(window))
{}

Readers::~Readers()
{
    std::deque<std::shared_ptr<FolderJob>> jobs;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        jobs = m_state->jobs;
        for (Idle* idle : m_state->idle)
            idle->wake.notify_one();
    }
    for (const std::shared_ptr<FolderJob>& job : jobs)
        Stop(*job);
    for (std::thread& thread : m_threads) {
        if (m_letGo)
            thread.detach();
        else
            thread.join();
    }
}

bool Readers::Start(const std::shared_ptr<FolderJob>& job)
{
    const std::lock_guard lock(m_state->mutex);
    // A thread is woken, or made, for every few files not yet taken, less
    // the threads awake, which take them once their own are read: from
    // memory, a few files are read sooner than another thread wakes.
    qint64 waiting = job->count;
    for (const std::shared_ptr<FolderJob>& queued : m_state->jobs)
        waiting += std::max<qint64>(0, queued->count - queued->next.load());
    std::vector<Idle*>& idle = m_state->idle;
    qint64 wanted =
        (waiting + filesAWakeIsFor - 1) / filesAWakeIsFor - qint64(m_threads.size() - idle.size());
    for (; wanted > 0 && !idle.empty(); --wanted) {
        idle.back()->woken = true;
        idle.back()->wake.notify_one();
        idle.pop_back();
    }
    try {
        for (; wanted > 0 && qint64(m_threads.size()) < m_jobs; --wanted)
            m_threads.emplace_back([state = m_state] { Work(*state); });
    } catch (const std::system_error&) {
        // Under a limit of processes or threads (a container's, or
        // ulimit -u), the threads already made carry on alone.
        if (m_threads.empty())
            return false;
    }
    m_state->jobs.push_back(job);
    return true;
}

void Readers::Taken(FolderJob& job, qint64 index)
{
    // The line is let go here: the output may share its bytes, which are
    // then freed on this thread, not on the reader's as it fills the slot.
    job.SlotOf(index).read.line = QByteArray();
    job.written.store(index + 1, std::memory_order_release);
    if ((index + 1) % job.roomStep == 0) {
        const std::lock_guard lock(job.mutex);
        if (job.waitingForRoom > 0)
            job.room.notify_all();
    }
}

void Readers::Stop(FolderJob& job)
{
    job.stop.store(true);
    {
        const std::lock_guard lock(job.mutex);
        job.room.notify_all();
    }
    job.descriptors->Wake();
}

void Readers::Work(State& state)
{
    Idle idle;
    for (;;) {
        std::shared_ptr<FolderJob> job;
        {
            std::unique_lock lock(state.mutex);
            while (!state.stopping && state.jobs.empty()) {
                idle.woken = false;
                state.idle.push_back(&idle);
                idle.wake.wait(lock, [&] { return idle.woken || state.stopping; });
                if (!idle.woken)
                    std::erase(state.idle, &idle);
            }
            if (state.stopping)
                return;
            job = state.jobs.front();
        }
        Read(*job);
        const std::lock_guard lock(state.mutex);
        if (!state.jobs.empty() && state.jobs.front() == job)
            state.jobs.pop_front();
    }
}

void Readers::Read(FolderJob& job)
{
    for (;;) {
        const qint64 index = job.next.fetch_add(1);
        if (index >= job.count || job.stop.load())
            return;
        if (index >= job.written.load(std::memory_order_acquire) + job.window) {
            std::unique_lock lock(job.mutex);
            ++job.waitingForRoom;
            job.room.wait(
                lock, [&] { return job.stop.load() || index < job.written.load() + job.window; });
            --job.waitingForRoom;
            if (job.stop.load())
                return;
        }
        FolderJob::Slot& slot = job.SlotOf(index);
        std::optional<FileRead> read = ReadWithin(job, index);
        if (!read)
            return;
        if (job.lines) {
            read->line =
                job.lines(job.folder->NativePath(), job.names.Native(qsizetype(index)), *read);
            read->formatted = true;
        }
        slot.read = std::move(*read);
        slot.ready.store(index + 1);
        if (job.wanted.load() == index) {
            const std::lock_guard lock(job.mutex);
            job.ready.notify_one();
        }
    }
}

// One file, opened within the descriptors' room; an open that found none
// free anyway is tried again once another reader has closed its file.
std::optional<FileRead> Readers::ReadWithin(FolderJob& job, qint64 index)
{
    Descriptors& descriptors = *job.descriptors;
    for (;;) {
        if (!descriptors.Take(job.stop))
            return std::nullopt;
        const qint64 closes = descriptors.Closes();
        FileRead read = ReadListedFile(job.folder.get(), job.names.Native(qsizetype(index)), {});
        const bool again = read.noDescriptor && descriptors.WaitForClose(closes, job.stop);
        descriptors.Give();
        if (!again)
            return job.stop.load() && read.noDescriptor ? std::nullopt : std::optional(read);
    }
}

} // namespace Lister
