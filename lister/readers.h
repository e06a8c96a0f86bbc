#pragma once

#include "descriptors.h"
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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Lister {

// What reading one file gave.
struct FileRead
{
    HeaderDetails details;
    OpenFolder::Identity identity;
    QString error;
    bool failed = false;
    // The open found no descriptor free (EMFILE, ENFILE): not the file's
    // fault while another reader has one to close.
    bool noDescriptor = false;
    // The file's line of output, made by the reader (empty where the
    // format has none), once `formatted`.
    QByteArray line;
    bool formatted = false;
};

// Makes the line of output for file `name` of `folder` from what reading it
// gave; called by the readers, several at once.
using LineMaker =
    std::function<QByteArray(QByteArrayView folder, QByteArrayView name, const FileRead& read)>;

// Opens and reads one file: of a folder held open by its name, or, without
// a folder, by its path.
FileRead ReadListedFile(const OpenFolder* folder, QByteArrayView name, const QByteArray& path);

// The files of one folder, read by the pool's threads. Each thread takes
// the next file not taken, one at a time, and leaves what it read in that
// file's slot, from which the writer takes them in order; no thread reads
// more than `window` files past the last one written.
struct FolderJob
{
    FolderJob(std::shared_ptr<const OpenFolder> folder, NameList names,
              std::shared_ptr<Descriptors> descriptors, LineMaker lines = {});

    // A folder of a few files has as many slots, and a large one no more
    // than this many.
    static constexpr qint64 mostSlots = 4096;

    struct Slot
    {
        FileRead read;
        // The index of the file it holds plus one, once it is read.
        std::atomic<qint64> ready{0};
    };
    Slot& SlotOf(qint64 index) { return slots[size_t(index % window)]; }
    bool Ready(qint64 index) { return SlotOf(index).ready.load() == index + 1; }

    const std::shared_ptr<const OpenFolder> folder;
    const NameList names;
    const qint64 count;
    const qint64 window;
    // The threads waiting for room are woken this many files apart.
    const qint64 roomStep;
    const std::shared_ptr<Descriptors> descriptors;
    const LineMaker lines;
    std::vector<Slot> slots;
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
// at a time, each one file at a time: at most `jobs` files are open at once,
// and no more than the descriptors leave room for. A file from memory takes
// a few microseconds, about what waking a thread takes: the threads take
// files without a lock, and sleep only when they are a window ahead of the
// writer, which wakes them a step of the window at a time, or when the
// writer waits for a file not yet read. A thread with nothing to read
// waits until a folder brings more files than the threads awake can soon
// read; the last to wait is woken first.
//
// The writer and a reader meet without a miss: the reader stores the slot's
// `ready` and then looks at `wanted`, the writer stores `wanted` and then
// looks at `ready`, both sequentially consistent, so at least one sees the
// other; the reader notifies under the mutex that the writer holds from its
// look until it sleeps. The writer sleeps in steps only to look at
// `stopped` (Ctrl+C), which a signal handler cannot wake it for.
class Readers
{
public:
    explicit Readers(int jobs) : m_jobs(jobs) {}
    ~Readers();
    Q_DISABLE_COPY_MOVE(Readers)

    // Hands the threads a folder's files to read, after those of the
    // folders handed in before. Wakes or makes threads, up to `jobs`, for
    // the files waiting, as many as the system lets it; false, with the job
    // not taken, when there is none at all, and the caller reads the files
    // itself.
    bool Start(const std::shared_ptr<FolderJob>& job);

    // The run stops without waiting for the reads it started: a thread that
    // is let go holds what it reads, and ends once its read answers or the
    // process exits, whichever is first. Nothing it touches is static, so
    // the process may end with it still in a read.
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
        if (slot.ready.load(std::memory_order_acquire) == index + 1)
            return &slot.read;
        std::unique_lock lock(job.mutex);
        // A thread that slept for room between two steps has the room now.
        if (job.waitingForRoom > 0)
            job.room.notify_all();
        const qint64 further = std::min(index + batch, job.count - 1);
        while (!job.Ready(index)) {
            if (stopped()) {
                job.wanted.store(-1);
                return nullptr;
            }
            const qint64 wanted = job.Ready(further) ? index : further;
            job.wanted.store(wanted);
            if (!job.Ready(wanted))
                job.ready.wait_for(lock, std::chrono::milliseconds(50));
        }
        job.wanted.store(-1);
        return &slot.read;
    }

    // The writer is done with file `index`: its slot is free.
    static void Taken(FolderJob& job, qint64 index);

    // Files not yet opened are left unread; those being read finish.
    static void Stop(FolderJob& job);

private:
    // A thread waiting for files to read.
    struct Idle
    {
        std::condition_variable wake;
        bool woken = false;
    };
    struct State
    {
        std::mutex mutex;
        // The folder whose files are being taken first; it goes once its
        // last file is taken.
        std::deque<std::shared_ptr<FolderJob>> jobs;
        // The threads waiting, the last to wait last: it is woken first,
        // on a core most likely still awake, where a wait's end is soonest.
        std::vector<Idle*> idle;
        bool stopping = false;
    };

    static void Work(State& state);
    static void Read(FolderJob& job);
    static std::optional<FileRead> ReadWithin(FolderJob& job, qint64 index);

    const int m_jobs;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::vector<std::thread> m_threads;
    bool m_letGo = false;
};

} // namespace Lister
