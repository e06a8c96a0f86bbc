#include "lister.h"

#include "failure.h"
#include "folderlisting.h"
#include "headerfile.h"
#include "headertext.h"
#include "nativename.h"
#include "openfolder.h"
#include "paths.h"
#include "tablecell.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace Lister {

namespace {

QByteArray Hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex().toUpper();
}

class Writer
{
public:
    Writer(const Options& options, const Sinks& sinks, bool withFolder)
        : m_options(options), m_sinks(sinks), m_withFolder(withFolder)
    {}

    void Titles()
    {
        if (!m_options.titles || m_options.format == Format::Json)
            return;
        StartLine();
        if (m_withFolder)
            TextCell(Orvanel::tr("Folder"));
        TextCell(Orvanel::tr("3dz/ter file"));
        TextCell(Orvanel::tr("TPC file in header"));
        if (m_options.hex)
            TextCell(Orvanel::tr("Header bytes"));
        EndLine();
    }

    void File(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
              const HeaderDetails& details)
    {
        if (m_options.format == Format::Json) {
            QJsonObject object = Object(folder, name, path);
            object[u"text"_s] = HeaderTextOfField(details.Field());
            object[u"bytes"_s] = QString::fromLatin1(Hex(details.Field()));
            object[u"size"_s] = double(details.fileSize);
            Json(object);
            return;
        }
        StartLine();
        if (m_withFolder)
            Cell(folder);
        Cell(name);
        TextCell(HeaderTextOfField(details.Field()));
        if (m_options.hex)
            Cell(Hex(details.Field()));
        EndLine();
    }

    void FileFailed(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                    const QString& message)
    {
        if (m_options.format != Format::Json)
            return;
        QJsonObject object = Object(folder, name, path);
        object[u"error"_s] = message;
        Json(object);
    }

    void FolderFailed(QByteArrayView folder, const QString& message)
    {
        if (m_options.format != Format::Json)
            return;
        QJsonObject object;
        Name(object, u"folder"_s, folder);
        object[u"error"_s] = message;
        Json(object);
    }

private:
    // A name as JSON has it: the real name, and its bytes in hexadecimal
    // when they are not UTF-8 (the text then has U+FFFD for them).
    static void Name(QJsonObject& object, const QString& key, QByteArrayView native)
    {
        object[key] = DecodedName(native);
        if (!native.isValidUtf8())
            object[key + u"_bytes"_s] = QString::fromLatin1(Hex(native));
    }

    static QJsonObject Object(QByteArrayView folder, QByteArrayView name, QByteArrayView path)
    {
        QJsonObject object;
        Name(object, u"folder"_s, folder);
        Name(object, u"name"_s, name);
        Name(object, u"path"_s, path);
        return object;
    }

    void Json(const QJsonObject& object)
    {
        m_sinks.output(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }

    // A line is made in one buffer kept from line to line.
    void StartLine()
    {
        m_line.clear();
        m_cells = 0;
    }
    void Cell(QByteArrayView bytes)
    {
        const bool csv = m_options.format == Format::Csv;
        if (m_cells++ > 0)
            m_line += csv ? ',' : '\t';
        if (csv)
            AppendCsvCell(m_line, bytes);
        else
            AppendTsvCell(m_line, bytes);
    }
    void TextCell(const QString& text)
    {
        m_utf8 = text.toUtf8();
        Cell(m_utf8);
    }
    void EndLine()
    {
        m_line += m_options.format == Format::Csv ? "\r\n" : "\n";
        m_sinks.output(m_line);
    }

    const Options& m_options;
    const Sinks& m_sinks;
    bool m_withFolder;
    QByteArray m_line;
    QByteArray m_utf8;
    qsizetype m_cells = 0;
};

// How many files of one folder are read between two progress reports.
constexpr qint64 filesBetweenReports = 256;

// What reading one file gave.
struct FileRead
{
    HeaderDetails details;
    QString error;
    bool failed = false;
};

FileRead ReadFile(const OpenFolder* folder, QByteArrayView name, const QByteArray& path)
{
    FileRead read;
    try {
        std::optional<HeaderFile> file;
        if (folder)
            file.emplace(*folder, name);
        else
            file.emplace(path);
        read.details = ReadHeaderDetails(*file);
    } catch (const Failure& failure) {
        read.error = failure.Message();
        read.failed = true;
    }
    return read;
}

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
            slot.read = ReadFile(job.folder.get(), job.names.Native(qsizetype(index)), {});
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

// A folder still to be listed: a root by its path, or a subfolder of a
// folder held open, with what its parent's listing saw of it.
struct Pending
{
    QByteArray root;
    std::shared_ptr<const OpenFolder> parent;
    QByteArray name;
    OpenFolder::Identity listed;
    int depth = 0;
};

// A folder listed, its files sorted and, read ahead, being read; or what
// kept it from being listed.
struct Listed
{
    std::shared_ptr<const OpenFolder> folder;
    NameList files;
    std::shared_ptr<FolderJob> job;
    QString failure;
    QByteArray failedPath;
};

OpenFolder Open(const Pending& pending)
{
    return pending.parent ? pending.parent->Subfolder(pending.name, pending.listed)
                          : OpenFolder::AtPath(pending.root);
}

// Whether an argument names a file rather than a folder; one that names
// nothing is taken as a folder, so that the message says "folder".
bool IsFile(const QByteArray& path)
{
#ifdef Q_OS_WIN
    const std::wstring wide = ExtendedPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat status
    {
    };
    return ::stat(path.constData(), &status) == 0 && !S_ISDIR(status.st_mode);
#endif
}

// The folder part of a file argument as it was given ("." for none), and
// its name.
std::pair<QByteArray, QByteArray> SplitFileArgument(const QByteArray& path)
{
    qsizetype at = path.size();
    while (at > 0 && !IsPathSeparator(path[at - 1]))
        --at;
    if (at == 0)
        return {QByteArray("."), path};
    qsizetype end = at - 1;
    while (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    return {end == 0 ? path.first(1) : path.first(end), path.mid(at)};
}

} // namespace

bool List(const QList<QByteArray>& paths, const Options& options, const Sinks& sinks)
{
    const auto stopped = [&sinks] { return sinks.stopped && sinks.stopped(); };
    Writer writer(options, sinks, options.recursive || paths.size() > 1);
    writer.Titles();
    bool whole = true;
    qint64 foldersRead = 0;
    qint64 filesRead = 0;
    const auto write = [&](QByteArrayView folder, QByteArrayView name, const FileRead& read,
                           const QByteArray& path) {
        if (read.failed) {
            sinks.problem(read.error);
            writer.FileFailed(folder, name, path, read.error);
            whole = false;
        } else {
            writer.File(folder, name, path, read.details);
        }
        ++filesRead;
    };
    // The path only JSON has.
    const auto pathOf = [&options](QByteArrayView folder, QByteArrayView name) {
        return options.format == Format::Json ? FullPath(folder, name) : QByteArray();
    };
    const int jobs = std::clamp(options.jobs, 1, Options::mostJobs);
    std::unique_ptr<Readers> readers;
    // A folder reached twice (a bind mount inside itself) is listed once.
    std::set<OpenFolder::Identity> listed;
    for (const QByteArray& root : paths) {
        if (stopped())
            return false;
        if (IsFile(root)) {
            const auto [folder, name] = SplitFileArgument(root);
            write(folder, name, ReadFile(nullptr, name, root), root);
            continue;
        }
        // Depth first, each subfolder opened from its parent, which stays
        // open until its last subfolder is: as many folders are held open
        // as the tree is deep. Reading ahead, the next folder is listed
        // and its reading begun while the last files of one are read.
        std::vector<Pending> pending;
        pending.push_back({root, {}, {}, {}, 0});
        const auto listNext = [&]() -> std::optional<Listed> {
            while (!pending.empty()) {
                const Pending next = std::move(pending.back());
                pending.pop_back();
                Listed folder;
                FolderEntries entries;
                try {
                    folder.folder = std::make_shared<const OpenFolder>(Open(next));
                    if (!listed.insert(folder.folder->Id()).second)
                        continue;
                    entries = folder.folder->Read();
                } catch (const Failure& failure) {
                    folder.failure = failure.Message();
                    folder.failedPath = folder.folder ? folder.folder->NativePath()
                                        : next.parent
                                            ? SubfolderPath(next.parent->NativePath(), next.name)
                                            : next.root;
                    return folder;
                }
                // Each subfolder as the listing saw it, before anything else
                // is done: what it is when the walk comes to it is checked
                // against that. Links to folders are not followed.
                const bool deeper = options.maxDepth < 0 || next.depth < options.maxDepth;
                if (options.recursive && deeper) {
                    entries.folders.Sort();
                    for (qsizetype i = entries.folders.Count() - 1; i >= 0; --i) {
                        const QByteArrayView name = entries.folders.Native(i);
                        OpenFolder::Identity identity;
                        if (folder.folder->SubfolderIdentity(name, identity))
                            pending.push_back(
                                {{}, folder.folder, name.toByteArray(), identity, next.depth + 1});
                    }
                }
                entries.files.KeepMatching(u"*.3dz");
                entries.files.Sort();
                if (jobs > 1 && entries.files.Count() > 1) {
                    if (!readers)
                        readers = std::make_unique<Readers>(jobs);
                    folder.job =
                        std::make_shared<FolderJob>(folder.folder, std::move(entries.files));
                    readers->Start(folder.job);
                } else {
                    folder.files = std::move(entries.files);
                }
                return folder;
            }
            return std::nullopt;
        };
        std::optional<Listed> current = listNext();
        std::optional<Listed> upcoming;
        const auto stopHere = [&] {
            for (const std::optional<Listed>* folder : {&current, &upcoming})
                if (*folder && (*folder)->job)
                    Readers::Stop(*(*folder)->job);
            if (readers)
                readers->LetGo();
            return false;
        };
        while (current) {
            if (stopped())
                return stopHere();
            bool listedUpcoming = false;
            if (!current->failure.isEmpty()) {
                sinks.problem(current->failure);
                writer.FolderFailed(current->failedPath, current->failure);
                whole = false;
            } else {
                ++foldersRead;
                const QByteArray& path = current->folder->NativePath();
                FolderJob* job = current->job.get();
                const NameList& names = job ? job->names : current->files;
                const qsizetype listFrom = std::max<qsizetype>(0, names.Count() - jobs);
                for (qsizetype i = 0; i < names.Count(); ++i) {
                    const QByteArrayView name = names.Native(i);
                    if (jobs > 1 && i == listFrom) {
                        upcoming = listNext();
                        listedUpcoming = true;
                    }
                    if (!job) {
                        if (stopped())
                            return stopHere();
                        write(path, name, ReadFile(current->folder.get(), name, {}),
                              pathOf(path, name));
                    } else if (const FileRead* read =
                                   Readers::Take(*job, i, std::max(1, jobs / 2), stopped)) {
                        write(path, name, *read, pathOf(path, name));
                        Readers::Taken(*job, i);
                        if (stopped()) {
                            // The files read before the first one not yet read.
                            for (++i; i < names.Count() && job->SlotOf(i).ready.load() == i + 1;
                                 ++i)
                                write(path, names.Native(i), job->SlotOf(i).read,
                                      pathOf(path, names.Native(i)));
                            return stopHere();
                        }
                    } else {
                        return stopHere();
                    }
                    if (sinks.progress && (i + 1) % filesBetweenReports == 0)
                        sinks.progress(foldersRead, filesRead);
                }
                if (sinks.progress)
                    sinks.progress(foldersRead, filesRead);
            }
            if (!listedUpcoming)
                upcoming = listNext();
            current = std::exchange(upcoming, std::nullopt);
        }
    }
    return whole;
}

} // namespace Lister
