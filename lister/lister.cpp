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
#include <QStringEncoder>

#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace Lister {

namespace {

QString Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex()).toUpper();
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
        QStringList cells;
        if (m_withFolder)
            cells << Orvanel::tr("Folder");
        cells << Orvanel::tr("3dz/ter file") << Orvanel::tr("TPC file in header");
        if (m_options.hex)
            cells << Orvanel::tr("Header bytes");
        Line(cells);
    }

    void File(const QByteArray& folder, QByteArrayView name, const HeaderDetails& details)
    {
        if (m_options.format == Format::Json) {
            QJsonObject object = Object(folder, name);
            object[u"text"_s] = HeaderTextOfField(details.Field());
            object[u"bytes"_s] = Hex(details.Field());
            object[u"size"_s] = double(details.fileSize);
            Json(object);
            return;
        }
        StartLine();
        if (m_withFolder)
            QuotedCell(FolderCell(folder));
        Cell(DisplayName(name));
        Cell(HeaderTextOfField(details.Field()));
        if (m_options.hex)
            Cell(Hex(details.Field()));
        EndLine();
    }

    void Failed(const QByteArray& folder, QByteArrayView name, const QString& message)
    {
        if (m_options.format != Format::Json)
            return;
        QJsonObject object = Object(folder, name);
        object[u"error"_s] = message;
        Json(object);
    }

private:
    QJsonObject Object(const QByteArray& folder, QByteArrayView name) const
    {
        QJsonObject object;
        object[u"folder"_s] = DisplayName(folder);
        object[u"name"_s] = DisplayName(name);
        if (!name.isValidUtf8())
            object[u"name_bytes"_s] = Hex(name);
        return object;
    }

    void Json(const QJsonObject& object)
    {
        m_sinks.output(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }

    void Line(const QStringList& cells)
    {
        StartLine();
        for (const QString& cell : cells)
            Cell(cell);
        EndLine();
    }

    // A line is made in one text and one byte buffer kept from line to line:
    // a folder of 32,766 files must not cost six allocations a file.
    void StartLine()
    {
        m_line.clear();
        m_cells = 0;
    }
    QString Quoted(const QString& cell) const
    {
        return m_options.format == Format::Csv ? CsvCell(cell) : TsvCell(cell);
    }
    void Cell(const QString& cell) { QuotedCell(Quoted(cell)); }
    void QuotedCell(const QString& quoted)
    {
        if (m_cells++ > 0)
            m_line += m_options.format == Format::Csv ? u',' : u'\t';
        m_line += quoted;
    }
    void EndLine()
    {
        m_line += m_options.format == Format::Csv ? u"\r\n"_s : u"\n"_s;
        QStringEncoder encoder(QStringConverter::Utf8);
        m_bytes.resize(encoder.requiredSpace(m_line.size()));
        char* end = encoder.appendToBuffer(m_bytes.data(), m_line);
        m_bytes.truncate(end - m_bytes.constData());
        m_sinks.output(m_bytes);
    }

    // Every file of a folder names it: its cell is made once a folder.
    const QString& FolderCell(const QByteArray& folder)
    {
        if (folder != m_folder || m_folderCell.isNull()) {
            m_folder = folder;
            m_folderCell = Quoted(DisplayName(folder));
        }
        return m_folderCell;
    }

    const Options& m_options;
    const Sinks& m_sinks;
    bool m_withFolder;
    QString m_line;
    qsizetype m_cells = 0;
    QByteArray m_bytes;
    QByteArray m_folder;
    QString m_folderCell;
};

// How many files of one folder are read between two progress reports.
constexpr qint64 filesBetweenReports = 256;

} // namespace

namespace {

// A folder still to be listed: a root by its path, or a subfolder of a
// folder held open, with what its parent's listing saw of it.
struct Pending
{
    QByteArray root;
    std::shared_ptr<const OpenFolder> parent;
    QByteArray name;
    OpenFolder::Identity listed;
};

OpenFolder Open(const Pending& pending)
{
    return pending.parent ? pending.parent->Subfolder(pending.name, pending.listed)
                          : OpenFolder::AtPath(pending.root);
}

} // namespace

bool List(const QList<QByteArray>& folders, const Options& options, const Sinks& sinks)
{
    const auto stopped = [&sinks] { return sinks.stopped && sinks.stopped(); };
    Writer writer(options, sinks, options.recursive || folders.size() > 1);
    writer.Titles();
    bool whole = true;
    qint64 foldersRead = 0;
    qint64 filesRead = 0;
    // A folder reached twice (a bind mount inside itself) is listed once.
    std::set<OpenFolder::Identity> listed;
    for (const QByteArray& root : folders) {
        // Depth first, each subfolder opened from its parent, which stays
        // open until its last subfolder is: as many folders are held open
        // as the tree is deep.
        std::vector<Pending> pending;
        pending.push_back({root, {}, {}, {}});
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
                whole = false;
                continue;
            }
            ++foldersRead;
            // Each subfolder as the listing saw it, before anything else is
            // done: what it is when the walk comes to it is checked against
            // that. Links to folders are not followed.
            std::vector<Pending> subfolders;
            if (options.recursive) {
                entries.folders.Sort();
                for (qsizetype i = 0; i < entries.folders.Count(); ++i) {
                    const QByteArrayView name = entries.folders.Native(i);
                    OpenFolder::Identity identity;
                    if (folder->SubfolderIdentity(name, identity))
                        subfolders.push_back({{}, folder, name.toByteArray(), identity});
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
                    const HeaderDetails details = ReadHeaderDetails(file);
                    file.Close();
                    writer.File(path, files.Native(i), details);
                } catch (const Failure& failure) {
                    sinks.problem(failure.Message());
                    writer.Failed(path, files.Native(i), failure.Message());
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
