#pragma once

#include "headerdetails.h"
#include "namelist.h"
#include "openfolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Lister {

// What reading one file gave.
struct FileRead
{
    HeaderDetails details;
    QString error;
    bool failed = false;
};

// Opens and reads one file: of a folder held open by its name, or, without
// a folder, by its path.
FileRead ReadListedFile(const OpenFolder* folder, QByteArrayView name, const QByteArray& path);

// The files of one folder, read by the pool's threads. Each thread takes
// the next file not taken, one at a time, and leaves what it read in that
// file's slot, from which the writer takes them in order; no thread reads
// more than `window` files past the last one written.
struct FolderJob
{
    FolderJob(std::shared_ptr<const OpenFolder> folder, NameList names)
        : folder(std::move(folder)), names(std::move(names)), count(this->names.Count())
    {}

    static constexpr qint64 window = 4096;
    // The threads waiting for room are woken this many files apart.
    static constexpr qint64 roomStep = window / 4;

    struct Slot
    {
        FileRead read;
        // The index of the file it holds plus one, once it is read.
        std::atomic<qint64> ready{0};
    };
    Slot& SlotOf(qint64 index) { return slots[size_t(index % window)]; }

    const std::shared_ptr<const OpenFolder> folder;
    const NameList names;
    const qint64 count;
    std::vector<Slot> slots = std::vector<Slot>(size_t(window));
    std::atomic<qint64> next{0};
    std::atomic<qint64> written{0};
    std::atomic<qint64> wanted{-1}; // the file the writer waits for
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable room;
    std::condition_variable ready;
    int waitingForRoom = 0;
};

// Up to `jobs` threads, kept for the run, that read the files of one folder
// at a time, each one file at a time: at most `jobs` files are open at once.
// A file from memory takes a few microseconds, about what waking a thread
// takes: the threads take files without a lock, and sleep only when they
// are a window ahead of the writer, which wakes them a step of the window
// at a time, or when the writer waits for a file not yet read.
class Readers
{
public:
    explicit Readers(int jobs) : m_jobs(jobs) {}
    ~Readers()
    {
        std::deque<std::shared_ptr<FolderJob>> jobs;
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
            jobs = m_state->jobs;
        }
        for (const std::shared_ptr<FolderJob>& job : jobs)
            Stop(*job);
        m_state->work.notify_all();
        // A run that was stopped does not wait for the reads it left: a
        // thread holds what it reads, and ends once its read answers.
        for (std::thread& thread : m_threads) {
            if (m_letGo)
                thread.detach();
            else
                thread.join();
        }
    }
    Q_DISABLE_COPY_MOVE(Readers)

    // Hands the threads a folder's files to read, after those of the
    // folders handed in before.
    void Start(const std::shared_ptr<FolderJob>& job)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->jobs.push_back(job);
            while (qint64(m_threads.size()) < std::min<qint64>(m_jobs, job->count))
                m_threads.emplace_back([state = m_state] { Work(*state); });
        }
        m_state->work.notify_all();
    }

    // The run stops without waiting for the reads it started.
    void LetGo() { m_letGo = true; }

    // Waits until file `index` of `job` is read and gives what it gave;
    // null when `stopped` says so first. Woken for each file, the writer
    // would wait as long again to be woken as the file took from the disk:
    // it waits for the file `batch` further on, which the disk has most
    // likely answered by the time this one is, then for this one.
    template <typename Stopped>
    static const FileRead* Take(FolderJob& job, qint64 index, qint64 batch, const Stopped& stopped)
    {
        FolderJob::Slot& slot = job.SlotOf(index);
        const auto ready = [&job](qint64 file) {
            return job.SlotOf(file).ready.load() == file + 1;
        };
        if (slot.ready.load(std::memory_order_acquire) == index + 1)
            return &slot.read;
        std::unique_lock lock(job.mutex);
        // A thread that slept for room between two steps has the room now.
        if (job.waitingForRoom > 0)
            job.room.notify_all();
        const qint64 further = std::min(index + batch, job.count - 1);
        while (!ready(index)) {
            if (stopped()) {
                job.wanted.store(-1);
                return nullptr;
            }
            const qint64 wanted = ready(further) ? index : further;
            job.wanted.store(wanted);
            if (!ready(wanted))
                job.ready.wait_for(lock, std::chrono::milliseconds(50));
        }
        job.wanted.store(-1);
        return &slot.read;
    }

    // The writer is done with file `index`: its slot is free.
    static void Taken(FolderJob& job, qint64 index)
    {
        job.written.store(index + 1, std::memory_order_release);
        if ((index + 1) % FolderJob::roomStep == 0) {
            const std::lock_guard lock(job.mutex);
            if (job.waitingForRoom > 0)
                job.room.notify_all();
        }
    }

    // Files not yet opened are left unread; those being read finish.
    static void Stop(FolderJob& job)
    {
        job.stop.store(true);
        const std::lock_guard lock(job.mutex);
        job.room.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable work;
        // The folder whose files are being taken first; it goes once its
        // last file is taken.
        std::deque<std::shared_ptr<FolderJob>> jobs;
        bool stopping = false;
    };

    static void Work(State& state)
    {
        for (;;) {
            std::shared_ptr<FolderJob> job;
            {
                std::unique_lock lock(state.mutex);
                state.work.wait(lock, [&] { return state.stopping || !state.jobs.empty(); });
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

    static void Read(FolderJob& job)
    {
        for (;;) {
            const qint64 index = job.next.fetch_add(1);
            if (index >= job.count || job.stop.load())
                return;
            if (index >= job.written.load(std::memory_order_acquire) + FolderJob::window) {
                std::unique_lock lock(job.mutex);
                ++job.waitingForRoom;
                job.room.wait(lock, [&] {
                    return job.stop.load() || index < job.written.load() + FolderJob::window;
                });
                --job.waitingForRoom;
                if (job.stop.load())
                    return;
            }
            FolderJob::Slot& slot = job.SlotOf(index);
            slot.read = ReadListedFile(job.folder.get(), job.names.Native(qsizetype(index)), {});
            slot.ready.store(index + 1, std::memory_order_release);
            if (job.wanted.load() == index) {
                const std::lock_guard lock(job.mutex);
                job.ready.notify_one();
            }
        }
    }

    const int m_jobs;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::vector<std::thread> m_threads;
    bool m_letGo = false;
};


} // namespace Lister
