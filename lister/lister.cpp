#include "lister.h"

#include "descriptors.h"
#include "failure.h"
#include "folderlisting.h"
#include "openfolder.h"
#include "paths.h"
#include "readers.h"
#include "writer.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace Lister {

namespace {

// How many files of one folder are read between two progress reports.
constexpr qint64 filesBetweenReports = 256;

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

// A folder of the walk, its descriptor counted while it is held.
std::shared_ptr<const OpenFolder> Held(OpenFolder folder,
                                       const std::shared_ptr<Descriptors>& descriptors)
{
    descriptors->FolderOpened();
    return {new OpenFolder(std::move(folder)), [descriptors](const OpenFolder* held) {
                delete held;
                descriptors->FolderClosed();
            }};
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

// The folders of the walk, one after the other: depth first, each
// subfolder opened from its parent, which stays open until its last
// subfolder is, so that as many folders are held open as the tree is deep.
// Each folder's files are handed to the readers as it is listed.
class Walk
{
public:
    Walk(const Options& options, int jobs, LineMaker lines)
        : m_options(options), m_jobs(jobs), m_lines(std::move(lines)),
          m_readers(std::make_unique<Readers>(jobs))
    {}

    void Enter(QByteArray root)
    {
        // "a//" as typed: one separator at its end, so that paths have one.
        while (root.size() > 2 && IsPathSeparator(root.back()) &&
               IsPathSeparator(root[root.size() - 2]))
            root.chop(1);
        m_pending.push_back({root, {}, {}, {}, 0});
    }

    // The next folder, listed, its files being read; nothing at the end.
    std::optional<Listed> Next();

    // The folder's files not yet being read are left.
    static void Stop(const Listed& folder)
    {
        if (folder.job)
            Readers::Stop(*folder.job);
    }
    // The reads under way are let go.
    void LetGo() { m_readers->LetGo(); }
    // Whether a folder may be listed before the one listed last is taken:
    // while it, its listing's own descriptor and a quarter of the jobs fit
    // beside what is held, so that a low limit is left to the readers.
    bool RoomAhead() const { return m_descriptors->Spare(2 + m_jobs / 4); }

private:
    // How many levels below a folder at `depth` are still to be listed.
    int LevelsBelow(int depth) const
    {
        if (!m_options.recursive)
            return 0;
        return m_options.maxDepth < 0 ? INT_MAX : m_options.maxDepth - depth;
    }
    void Read(Listed& folder, NameList files);

    // A copy: a walk stopped in a listing that does not answer is let go,
    // and may outlive the run's options.
    const Options m_options;
    const int m_jobs;
    const LineMaker m_lines;
    // A long folder's names are sorted by as many threads as there are
    // cores to run them, the writer's among them.
    const int m_sortThreads = std::min(m_jobs, QThread::idealThreadCount());
    std::vector<Pending> m_pending;
    const std::unique_ptr<Readers> m_readers;
    const std::shared_ptr<Descriptors> m_descriptors =
        std::make_shared<Descriptors>(Descriptors::Available());
    // A folder reached twice (a bind mount inside itself, or a folder given
    // that is also below another one given) has its files listed once, and
    // its subfolders as deep as the deepest of the times it was reached
    // asks: the levels below it still to be listed then.
    std::map<OpenFolder::Identity, int> m_listed;
};

std::optional<Listed> Walk::Next()
{
    while (!m_pending.empty()) {
        const Pending next = std::move(m_pending.back());
        m_pending.pop_back();
        Listed folder;
        FolderEntries entries;
        const int levels = LevelsBelow(next.depth);
        bool filesDone = false;
        try {
            folder.folder = Held(Open(next), m_descriptors);
            const auto [seen, first] = m_listed.try_emplace(folder.folder->Id(), levels);
            if (!first) {
                if (seen->second >= levels)
                    continue;
                seen->second = levels;
                filesDone = true;
            }
            entries = folder.folder->Read();
        } catch (const Failure& failure) {
            folder.failure = failure.Message();
            folder.failedPath = folder.folder ? folder.folder->NativePath()
                                : next.parent ? SubfolderPath(next.parent->NativePath(), next.name)
                                              : next.root;
            return folder;
        }
        // Each subfolder as the listing saw it, before anything else is
        // done: what it is when the walk comes to it is checked against
        // that. Links to folders are not followed.
        if (levels > 0) {
            entries.folders.Sort();
            for (qsizetype i = entries.folders.Count() - 1; i >= 0; --i) {
                const QByteArrayView name = entries.folders.Native(i);
                OpenFolder::Identity identity;
                if (folder.folder->SubfolderIdentity(name, identity))
                    m_pending.push_back(
                        {{}, folder.folder, name.toByteArray(), identity, next.depth + 1});
            }
        }
        if (!filesDone) {
            entries.files.KeepMatching(u"*.3dz");
            entries.files.Sort(m_sortThreads);
            Read(folder, std::move(entries.files));
        }
        return folder;
    }
    return std::nullopt;
}

// Read by the pool, also with one job: the writer then still hears Ctrl+C
// while a read does not answer. With no thread to be had, the writer reads
// them itself.
void Walk::Read(Listed& folder, NameList files)
{
    if (files.Count() == 0)
        return;
    folder.job =
        std::make_shared<FolderJob>(folder.folder, std::move(files), m_descriptors, m_lines);
    if (!m_readers->Start(folder.job))
        folder.files = std::exchange(folder.job, nullptr)->names;
}

// The walk's folders, listed ahead of the writer on a thread of its own,
// each handed to the readers as it is listed: while the writer writes one
// folder's lines, the next ones are listed, sorted and being read, as a
// pool's main thread lists while its threads read. A few folders at most
// wait listed, and only one once those hold many names or where few
// descriptors are left. Where no thread can be had, each folder is listed
// when it is asked for.
class Ahead
{
public:
    explicit Ahead(std::shared_ptr<Walk> walk) : m_walk(std::move(walk))
    {
        try {
            m_thread = std::thread([walk = m_walk, state = m_state] { List(*walk, *state); });
        } catch (const std::system_error&) {
        }
    }
    ~Ahead()
    {
        if (!m_thread.joinable())
            return;
        if (m_letGo) {
            m_thread.detach();
            return;
        }
        // A run left by any other way than the walk's end or Stop() (an
        // exception) does not wait for a walker that waits for room.
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->stopped = true;
            m_state->room.notify_all();
        }
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(Ahead)

    // The next folder, or nothing at the end of the walk or once `stopped`
    // says so.
    template <typename Stopped> std::optional<Listed> Next(const Stopped& stopped)
    {
        if (!m_thread.joinable())
            return m_walk->Next();
        State& state = *m_state;
        std::unique_lock lock(state.mutex);
        while (state.listed.empty() && !state.done) {
            if (stopped())
                return std::nullopt;
            state.ready.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (state.listed.empty())
            return std::nullopt;
        std::optional<Listed> next = std::move(state.listed.front());
        state.listed.pop_front();
        state.names -= Names(*next);
        state.room.notify_one();
        return next;
    }

    // The folders listed and not taken are left unread, and a listing under
    // way is let go: its thread ends once the listing answers.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        const std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
        for (const Listed& folder : m_state->listed)
            Walk::Stop(folder);
        m_state->room.notify_all();
        m_letGo = true;
    }

private:
    // Folders listed and waiting: at most this many, and no second one
    // once those waiting hold this many names.
    static constexpr size_t mostFolders = 4;
    static constexpr qint64 mostNames = 65536;

    struct State
    {
        std::mutex mutex;
        std::condition_variable ready;
        std::condition_variable room;
        std::deque<Listed> listed;
        qint64 names = 0;
        bool done = false;
        bool stopped = false;
    };

    static qint64 Names(const Listed& folder)
    {
        return folder.job ? folder.job->count : folder.files.Count();
    }

    static void List(Walk& walk, State& state)
    {
        for (;;) {
            {
                std::unique_lock lock(state.mutex);
                state.room.wait(lock, [&] {
                    return state.stopped || state.listed.empty() ||
                           (state.listed.size() < mostFolders && state.names < mostNames &&
                            walk.RoomAhead());
                });
                if (state.stopped)
                    return;
            }
            std::optional<Listed> next = walk.Next();
            const std::lock_guard lock(state.mutex);
            if (!next || state.stopped) {
                if (next)
                    Walk::Stop(*next);
                state.done = true;
                state.ready.notify_one();
                return;
            }
            state.names += Names(*next);
            state.listed.push_back(std::move(*next));
            state.ready.notify_one();
        }
    }

    const std::shared_ptr<Walk> m_walk;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
    bool m_letGo = false;
};

} // namespace

bool List(const QList<QByteArray>& paths, const Options& options, const Sinks& sinks)
{
    bool outputMet = false;
    const auto stopped = [&] { return outputMet || (sinks.stopped && sinks.stopped()); };
    Writer writer(options, sinks, options.recursive || paths.size() > 1);
    writer.WriteTitles();
    bool whole = true;
    qint64 foldersRead = 0;
    qint64 filesRead = 0;
    // The path only JSON has.
    const auto pathOf = [format = options.format](QByteArrayView folder, QByteArrayView name) {
        return format == Format::Json ? FullPath(folder, name) : QByteArray();
    };
    // Copied, not referred to: a reader let go at a stop may still be
    // making a line after the run returned.
    const auto lineOf = [lines = writer.Lines()](QByteArrayView folder, QByteArrayView name,
                                                 QByteArrayView path, const FileRead& read) {
        return read.failed ? lines.FileError(folder, name, path, read.error)
                           : lines.FileRow(folder, name, path, read.details);
    };
    const auto write = [&](QByteArrayView folder, QByteArrayView name, const FileRead& read,
                           const QByteArray& path) {
        if (options.output && !read.failed && read.identity == *options.output) {
            outputMet = true;
            if (sinks.outputListed)
                sinks.outputListed(path.isEmpty() ? FullPath(folder, name) : path);
            return;
        }
        if (read.failed) {
            sinks.problem(read.error);
            whole = false;
        }
        if (read.formatted)
            writer.WriteLine(read.line);
        else if (read.failed)
            writer.WriteFileError(folder, name, path, read.error);
        else
            writer.WriteFileRow(folder, name, path, read.details);
        ++filesRead;
    };
    const int jobs = std::clamp(options.jobs, 1, Options::mostJobs);
    // A workbook's rows are made by the writer, which hands them on.
    const auto walk = std::make_shared<Walk>(
        options, jobs,
        options.format == Format::Xlsx
            ? LineMaker()
            : [=](QByteArrayView folder, QByteArrayView name, const FileRead& read) {
                  return lineOf(folder, name, pathOf(folder, name), read);
              });
    for (const QByteArray& root : paths) {
        if (stopped())
            return false;
        if (IsFile(root)) {
            const auto [folder, name] = SplitFileArgument(root);
            write(folder, name, ReadListedFile(nullptr, name, root), root);
            continue;
        }
        walk->Enter(root);
        Ahead ahead(walk);
        std::optional<Listed> current;
        const auto stopHere = [&] {
            if (current)
                Walk::Stop(*current);
            ahead.Stop();
            walk->LetGo();
            return false;
        };
        while ((current = ahead.Next(stopped))) {
            if (stopped())
                return stopHere();
            if (!current->failure.isEmpty()) {
                sinks.problem(current->failure);
                writer.WriteFolderError(current->failedPath, current->failure);
                whole = false;
                continue;
            }
            ++foldersRead;
            const QByteArray& path = current->folder->NativePath();
            FolderJob* job = current->job.get();
            const NameList& names = job ? job->names : current->files;
            for (qsizetype i = 0; i < names.Count(); ++i) {
                const QByteArrayView name = names.Native(i);
                if (!job) {
                    if (stopped())
                        return stopHere();
                    write(path, name, ReadListedFile(current->folder.get(), name, {}),
                          pathOf(path, name));
                } else if (const FileRead* read =
                               Readers::Take(*job, i, std::max(1, jobs / 2), stopped)) {
                    write(path, name, *read, pathOf(path, name));
                    Readers::Taken(*job, i);
                    if (stopped()) {
                        // The files read before the first one not yet read.
                        for (++i; i < names.Count() && job->Ready(i); ++i)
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
        if (stopped())
            return stopHere();
    }
    return whole;
}

} // namespace Lister
