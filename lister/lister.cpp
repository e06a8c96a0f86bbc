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

#include <iterator>
#include <memory>
#include <set>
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

} // namespace

bool List(const QList<QByteArray>& paths, const Options& options, const Sinks& sinks)
{
    const auto stopped = [&sinks] { return sinks.stopped && sinks.stopped(); };
    Writer writer(options, sinks, options.recursive || paths.size() > 1);
    writer.Titles();
    bool whole = true;
    qint64 foldersRead = 0;
    qint64 filesRead = 0;
    const auto read = [&](HeaderFile& file, QByteArrayView folder, QByteArrayView name) {
        const HeaderDetails details = ReadHeaderDetails(file);
        file.Close();
        writer.File(folder, name, file.NativePath(), details);
    };
    // A folder reached twice (a bind mount inside itself) is listed once.
    std::set<OpenFolder::Identity> listed;
    for (const QByteArray& root : paths) {
        if (stopped())
            return false;
        if (IsFile(root)) {
            const auto [folder, name] = SplitFileArgument(root);
            try {
                HeaderFile file(root);
                read(file, folder, name);
            } catch (const Failure& failure) {
                sinks.problem(failure.Message());
                writer.FileFailed(folder, name, root, failure.Message());
                whole = false;
            }
            ++filesRead;
            continue;
        }
        // Depth first, each subfolder opened from its parent, which stays
        // open until its last subfolder is: as many folders are held open
        // as the tree is deep.
        std::vector<Pending> pending;
        pending.push_back({root, {}, {}, {}, 0});
        while (!pending.empty()) {
            if (stopped())
                return false;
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
                sinks.problem(failure.Message());
                writer.FolderFailed(folder ? folder->NativePath()
                                    : next.parent
                                        ? SubfolderPath(next.parent->NativePath(), next.name)
                                        : next.root,
                                    failure.Message());
                whole = false;
                continue;
            }
            ++foldersRead;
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
            const QByteArray& path = folder->NativePath();
            NameList& files = entries.files;
            files.KeepMatching(u"*.3dz");
            files.Sort();
            for (qsizetype i = 0; i < files.Count(); ++i) {
                if (stopped())
                    return false;
                try {
                    HeaderFile file(*folder, files.Native(i));
                    read(file, path, files.Native(i));
                } catch (const Failure& failure) {
                    sinks.problem(failure.Message());
                    writer.FileFailed(path, files.Native(i), FullPath(path, files.Native(i)),
                                      failure.Message());
                    whole = false;
                }
                ++filesRead;
                if (sinks.progress && (i + 1) % filesBetweenReports == 0)
                    sinks.progress(foldersRead, filesRead);
            }
            if (sinks.progress)
                sinks.progress(foldersRead, filesRead);
            pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                           std::make_move_iterator(subfolders.rend()));
        }
    }
    return whole;
}

} // namespace Lister
