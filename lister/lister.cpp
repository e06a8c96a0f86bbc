#include "lister.h"

#include "failure.h"
#include "folderlisting.h"
#include "headerfile.h"
#include "headertext.h"
#include "nativename.h"
#include "paths.h"
#include "tablecell.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <set>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace Lister {

namespace {

QString Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex()).toUpper();
}

// Whether a subfolder is a link (or, on Windows, a junction): not followed,
// so that a tree is listed as it is and a loop of links ends.
bool IsLink(const QByteArray& folder)
{
#ifdef Q_OS_WIN
    const std::wstring path = QString::fromUtf8(folder).toStdWString();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    struct stat status
    {
    };
    return ::lstat(folder.constData(), &status) == 0 && S_ISLNK(status.st_mode);
#endif
}

// What tells a folder from every other: its device and inode on Unix, so
// that a folder reached twice (a bind mount inside itself) is listed once;
// its path on Windows, where nothing is followed into.
QByteArray FolderIdentity(const QByteArray& folder)
{
#ifdef Q_OS_WIN
    return folder;
#else
    struct stat status
    {
    };
    if (::stat(folder.constData(), &status) != 0)
        return folder;
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino));
#endif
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

bool List(const QList<QByteArray>& folders, const Options& options, const Sinks& sinks)
{
    const auto stopped = [&sinks] { return sinks.stopped && sinks.stopped(); };
    Writer writer(options, sinks, options.recursive || folders.size() > 1);
    writer.Titles();
    bool whole = true;
    qint64 foldersRead = 0;
    qint64 filesRead = 0;
    std::set<QByteArray> listed;
    QByteArray path;
    for (const QByteArray& root : folders) {
        std::vector<QByteArray> pending{root};
        while (!pending.empty()) {
            if (stopped())
                return false;
            const QByteArray folder = std::move(pending.back());
            pending.pop_back();
            if (!listed.insert(FolderIdentity(folder)).second)
                continue;
            FolderEntries entries;
            try {
                entries = ReadFolder(folder);
            } catch (const Failure& failure) {
                sinks.problem(failure.Message());
                whole = false;
                continue;
            }
            ++foldersRead;
            NameList& files = entries.files;
            files.KeepMatching(u"*.3dz");
            files.Sort();
            for (qsizetype i = 0; i < files.Count(); ++i) {
                if (stopped())
                    return false;
                SetFullPath(path, folder, files.Native(i));
                try {
                    HeaderFile file(path);
                    const HeaderDetails details = ReadHeaderDetails(file);
                    file.Close();
                    writer.File(folder, files.Native(i), details);
                } catch (const Failure& failure) {
                    sinks.problem(failure.Message());
                    writer.Failed(folder, files.Native(i), failure.Message());
                    whole = false;
                }
                ++filesRead;
                if (sinks.progress && (i + 1) % filesBetweenReports == 0)
                    sinks.progress(foldersRead, filesRead);
            }
            if (sinks.progress)
                sinks.progress(foldersRead, filesRead);
            if (!options.recursive)
                continue;
            // Subfolders in the listing's order, the first listed first.
            NameList& subfolders = entries.folders;
            subfolders.Sort();
            for (qsizetype i = subfolders.Count() - 1; i >= 0; --i) {
                QByteArray subfolder = SubfolderPath(folder, subfolders.Native(i));
                if (!IsLink(subfolder))
                    pending.push_back(std::move(subfolder));
            }
        }
    }
    return whole;
}

} // namespace Lister
