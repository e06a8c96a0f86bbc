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
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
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

// One step of the output, in its order: a file to read and what reading it
// gave, a folder that could not be read, or a folder's start or end.
struct Step
{
    enum class Kind { File, FolderFailed, FolderListed, FolderDone };
    Kind kind = Kind::File;
    // A file: of a folder held open, or (without one) a file argument by
    // `path`. A failed folder: `path` and `error`.
    std::shared_ptr<const OpenFolder> folder;
    QByteArray folderPath;
    QByteArray name;
    QByteArray path;
    // Set by the read, before `done`.
    HeaderDetails details;
    QString error;
    bool failed = false;
    bool done = false;
};

void ReadStep(Step& step)
{
    try {
        std::unique_ptr<HeaderFile> file =
            step.folder ? std::make_unique<HeaderFile>(*step.folder, step.name)
                        : std::make_unique<HeaderFile>(step.path);
        step.details = ReadHeaderDetails(*file);
        file->Close();
        step.path = file->NativePath();
    } catch (const Failure& failure) {
        step.error = failure.Message();
        step.failed = true;
        if (step.folder)
            step.path = FullPath(step.folderPath, step.name);
    }
}

// Up to `jobs` threads, each reading one file at a time, in the order the
// files were handed in: at most `jobs` files are open at once. With one
// job, a file is read on the caller's thread as it is handed in.
class Readers
{
public:
    explicit Readers(int jobs) : m_jobs(jobs) {}
    ~Readers()
    {
        Stop();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Q_DISABLE_COPY_MOVE(Readers)

    void Read(const std::shared_ptr<Step>& step)
    {
        if (m_jobs <= 1) {
            ReadStep(*step);
            step->done = true;
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(step);
        if (m_idle > 0)
            m_work.notify_one();
        else if (int(m_threads.size()) < m_jobs)
            m_threads.emplace_back([this] { Work(); });
    }

    void Wait(const Step& step)
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&step] { return step.done; });
    }

    bool Done(const Step& step)
    {
        const std::lock_guard lock(m_mutex);
        return step.done;
    }

    // Files not yet opened are left unread; those being read finish.
    void Stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_work.notify_all();
    }

private:
    void Work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (m_stopping)
                return;
            const std::shared_ptr<Step> step = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            ReadStep(*step);
            lock.lock();
            step->done = true;
            m_finished.notify_all();
        }
    }

    const int m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Step>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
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

// The run's steps in output order: files are read ahead, up to `jobs` at
// once, and each step is written once every step before it is.
class Run
{
public:
    Run(const Options& options, const Sinks& sinks, bool withFolder)
        : m_sinks(sinks), m_writer(options, sinks, withFolder),
          m_readers(std::max(1, options.jobs)), m_ahead(std::max(1, options.jobs))
    {}

    Writer& Output() { return m_writer; }
    bool Stopped() const { return m_sinks.stopped && m_sinks.stopped(); }
    bool Whole() const { return m_whole; }

    // Hands a step in; returns false when the run was stopped.
    bool Add(std::shared_ptr<Step> step)
    {
        const bool file = step->kind == Step::Kind::File;
        if (file) {
            if (Stopped())
                return StopHere();
            m_readers.Read(step);
            ++m_reading;
        }
        m_steps.push_back(std::move(step));
        // Reads ahead up to `jobs` files, and writes what needs no read.
        while (!m_steps.empty() &&
               (m_reading >= m_ahead || m_steps.front()->kind != Step::Kind::File)) {
            if (!WriteFirst())
                return false;
        }
        return true;
    }

    // Writes every step left; returns false when the run was stopped.
    bool Finish()
    {
        while (!m_steps.empty())
            if (!WriteFirst())
                return false;
        return true;
    }

private:
    bool WriteFirst()
    {
        const std::shared_ptr<Step> step = std::move(m_steps.front());
        m_steps.pop_front();
        switch (step->kind) {
        case Step::Kind::File:
            m_readers.Wait(*step);
            --m_reading;
            if (step->failed) {
                m_sinks.problem(step->error);
                m_writer.FileFailed(step->folderPath, step->name, step->path, step->error);
                m_whole = false;
            } else {
                m_writer.File(step->folderPath, step->name, step->path, step->details);
            }
            ++m_files;
            ++m_filesOfFolder;
            if (m_sinks.progress && m_filesOfFolder % filesBetweenReports == 0)
                m_sinks.progress(m_folders, m_files);
            break;
        case Step::Kind::FolderFailed:
            m_sinks.problem(step->error);
            m_writer.FolderFailed(step->path, step->error);
            m_whole = false;
            break;
        case Step::Kind::FolderListed:
            ++m_folders;
            m_filesOfFolder = 0;
            break;
        case Step::Kind::FolderDone:
            if (m_sinks.progress)
                m_sinks.progress(m_folders, m_files);
            break;
        }
        return true;
    }

public:
    // Stopped: the lines of the files read before the first one that is
    // not go out, and the reads not yet begun are dropped. Returns false.
    bool StopHere()
    {
        m_readers.Stop();
        while (!m_steps.empty() &&
               (m_steps.front()->kind != Step::Kind::File || m_readers.Done(*m_steps.front())))
            WriteFirst();
        m_steps.clear();
        return false;
    }

private:
    const Sinks& m_sinks;
    Writer m_writer;
    Readers m_readers;
    const int m_ahead;
    std::deque<std::shared_ptr<Step>> m_steps;
    int m_reading = 0;
    bool m_whole = true;
    qint64 m_folders = 0;
    qint64 m_files = 0;
    qint64 m_filesOfFolder = 0;
};

} // namespace

bool List(const QList<QByteArray>& paths, const Options& options, const Sinks& sinks)
{
    Run run(options, sinks, options.recursive || paths.size() > 1);
    run.Output().Titles();
    // A folder reached twice (a bind mount inside itself) is listed once.
    std::set<OpenFolder::Identity> listed;
    for (const QByteArray& root : paths) {
        if (run.Stopped())
            return run.StopHere();
        if (IsFile(root)) {
            auto step = std::make_shared<Step>();
            std::tie(step->folderPath, step->name) = SplitFileArgument(root);
            step->path = root;
            if (!run.Add(std::move(step)))
                return false;
            continue;
        }
        // Depth first, each subfolder opened from its parent, which stays
        // open until its last subfolder is and its last file read: as many
        // folders are held open as the tree is deep, and those of the files
        // being read.
        std::vector<Pending> pending;
        pending.push_back({root, {}, {}, {}, 0});
        while (!pending.empty()) {
            if (run.Stopped())
                return run.StopHere();
            const Pending next = std::move(pending.back());
            pending.pop_back();
            std::shared_ptr<const OpenFolder> folder;
            FolderEntries entries;
            try {
                folder = std::make_shared<const OpenFolder>(Open(next));
                if (!listed.insert(folder->Id()).second)
                    continue;
                entries = folder->Read();
            } catch (const Failure& failure) {
                auto step = std::make_shared<Step>();
                step->kind = Step::Kind::FolderFailed;
                step->path = folder        ? folder->NativePath()
                             : next.parent ? SubfolderPath(next.parent->NativePath(), next.name)
                                           : next.root;
                step->error = failure.Message();
                if (!run.Add(std::move(step)))
                    return false;
                continue;
            }
            // Each subfolder as the listing saw it, before anything else is
            // done: what it is when the walk comes to it is checked against
            // that. Links to folders are not followed.
            std::vector<Pending> subfolders;
            const bool deeper = options.maxDepth < 0 || next.depth < options.maxDepth;
            if (options.recursive && deeper) {
                entries.folders.Sort();
                for (qsizetype i = 0; i < entries.folders.Count(); ++i) {
                    const QByteArrayView name = entries.folders.Native(i);
                    OpenFolder::Identity identity;
                    if (folder->SubfolderIdentity(name, identity))
                        subfolders.push_back(
                            {{}, folder, name.toByteArray(), identity, next.depth + 1});
                }
            }
            const auto marker = [](Step::Kind kind) {
                auto step = std::make_shared<Step>();
                step->kind = kind;
                return step;
            };
            if (!run.Add(marker(Step::Kind::FolderListed)))
                return false;
            NameList& files = entries.files;
            files.KeepMatching(u"*.3dz");
            files.Sort();
            for (qsizetype i = 0; i < files.Count(); ++i) {
                auto step = std::make_shared<Step>();
                step->folder = folder;
                step->folderPath = folder->NativePath();
                step->name = files.Native(i).toByteArray();
                if (!run.Add(std::move(step)))
                    return false;
            }
            if (!run.Add(marker(Step::Kind::FolderDone)))
                return false;
            pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                           std::make_move_iterator(subfolders.rend()));
        }
    }
    return run.Finish() && run.Whole();
}

} // namespace Lister
