// Any folder, name and header bytes, as a line of each of the lister's
// formats: one line, ending in its line break and holding no other; read
// back (the TSV's escapes, RFC 4180, Qt's JSON reader) each cell or member
// gives the folder's, the name's and the path's exact bytes and the header
// text, so that no two files ever get the same line. A failure's JSON line,
// with any message, is one line that reads back too. A workbook's row has
// the same cells, as texts.

#include "fuzzinput.h"
#include "headertext.h"
#include "lister.h"
#include "paths.h"
#include "readback.h"
#include "writer.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct File
{
    QByteArrayView folder;
    QByteArrayView name;
    QByteArray path;
    HeaderDetails details;
};

QList<QByteArray> Lines(Lister::Format format, const std::function<void(Lister::Writer&)>& write)
{
    Lister::Options options;
    options.format = format;
    options.hex = true;
    QList<QByteArray> lines;
    Lister::Sinks sinks;
    sinks.output = [&lines](const QByteArray& line) { lines.push_back(line); };
    Lister::Writer writer(options, sinks, true);
    write(writer);
    return lines;
}

QByteArray OneLine(Lister::Format format, const File& file)
{
    const QList<QByteArray> lines = Lines(format, [&file](Lister::Writer& writer) {
        writer.WriteFileRow(file.folder, file.name, file.path, file.details);
    });
    Require(lines.size() == 1, "one line a file", file.folder, file.name);
    return lines.value(0);
}

// A name's bytes as JSON gives them: the text's UTF-8, or the bytes in
// hexadecimal beside it where the text cannot hold them.
QByteArray NameBytes(const QJsonObject& object, const QString& key)
{
    if (object.contains(key + u"_bytes"_s))
        return QByteArray::fromHex(object[key + u"_bytes"_s].toString().toLatin1());
    return object[key].toString().toUtf8();
}

void CheckTsv(const File& file, const QString& text)
{
    const QByteArray line = OneLine(Lister::Format::Tsv, file);
    Require(line.endsWith('\n') && line.count('\n') == 1 && !line.contains('\r'),
            "a TSV line, one line break at its end", file.folder, file.name, line);
    const QList<QByteArray> cells = line.chopped(1).split('\t');
    Require(cells.size() == 4, "a TSV line: folder, name, text, bytes", file.folder, file.name,
            line);
    Require(Unescaped(cells.value(0)) == file.folder.toByteArray() &&
                Unescaped(cells.value(1)) == file.name.toByteArray() &&
                Unescaped(cells.value(2)) == text.toUtf8() &&
                Unescaped(cells.value(3)) == file.details.Field().toByteArray().toHex().toUpper(),
            "a TSV line reads back as the file", file.folder, file.name, line);
}

void CheckCsv(const File& file, const QString& text)
{
    const QByteArray line = OneLine(Lister::Format::Csv, file);
    const std::optional<QList<QByteArray>> fields = CsvRecord(line);
    Require(fields && fields->size() == 4, "a CSV line, one record of four fields", file.folder,
            file.name, line);
    const auto unmarked = [](const QByteArray& field) {
        return field.startsWith('\'') ? field.sliced(1) : field;
    };
    Require(unmarked((*fields)[0]) == file.folder.toByteArray() &&
                unmarked((*fields)[1]) == file.name.toByteArray() &&
                unmarked((*fields)[2]) == text.toUtf8(),
            "a CSV line reads back as the file", file.folder, file.name, line);
}

QJsonObject JsonLine(const QByteArray& line, QByteArrayView folder, QByteArrayView name)
{
    Require(line.endsWith('\n') && line.count('\n') == 1 && !line.contains('\r'),
            "a JSON line, one line break at its end", folder, name, line);
    // Qt 6.4's reader drops a U+FEFF that starts a string, as if it were a
    // byte-order mark; written as an escape, it is the same character.
    QByteArray escaped = line;
    escaped.replace("\xEF\xBB\xBF", "\\ufeff");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(escaped, &error);
    Require(error.error == QJsonParseError::NoError && document.isObject(),
            "a JSON line is one object", folder, name, line, error.errorString());
    return document.object();
}

void CheckJson(const File& file, const QString& text)
{
    const QJsonObject object =
        JsonLine(OneLine(Lister::Format::Json, file), file.folder, file.name);
    Require(NameBytes(object, u"folder"_s) == file.folder.toByteArray() &&
                NameBytes(object, u"name"_s) == file.name.toByteArray() &&
                NameBytes(object, u"path"_s) == file.path,
            "a JSON line's names read back as their bytes", file.folder, file.name, object);
    Require(object[u"text"_s].toString() == text &&
                object[u"bytes"_s].toString().toLatin1() ==
                    file.details.Field().toByteArray().toHex().toUpper() &&
                object[u"size"_s].toDouble() == double(file.details.fileSize),
            "a JSON line's header reads back", file.folder, file.name, object);
}

void CheckJsonFailure(const File& file, const QString& message)
{
    const QList<QByteArray> lines = Lines(Lister::Format::Json, [&](Lister::Writer& writer) {
        writer.WriteFileError(file.folder, file.name, file.path, message);
        writer.WriteFolderError(file.folder, message);
    });
    Require(lines.size() == 2, "a JSON line a failure", file.folder, file.name);
    for (const QByteArray& line : lines) {
        const QJsonObject object = JsonLine(line, file.folder, file.name);
        Require(NameBytes(object, u"folder"_s) == file.folder.toByteArray() &&
                    object[u"error"_s].toString() == message,
                "a failure's JSON line reads back", file.folder, message, object);
    }
}

// A workbook's rows: the titles, then the file's cells, the names as their
// text where they are UTF-8 and otherwise as TSV escapes them, which read
// back as their bytes.
void CheckXlsx(const File& file, const QString& text)
{
    Lister::Options options;
    options.format = Lister::Format::Xlsx;
    options.hex = true;
    QList<QStringList> rows;
    Lister::Sinks sinks;
    sinks.output = [&file](const QByteArray& lines) {
        Require(false, "a workbook has no lines", file.folder, file.name, lines);
    };
    sinks.row = [&rows](const QStringList& cells) { rows.push_back(cells); };
    Lister::Writer writer(options, sinks, true);
    writer.WriteTitles();
    writer.WriteFileRow(file.folder, file.name, file.path, file.details);
    Require(rows.size() == 2 && rows[0].size() == 4 && rows[1].size() == 4,
            "a workbook: the titles and one row of four cells", file.folder, file.name);
    const auto readsBack = [](const QString& cell, QByteArrayView bytes) {
        if (bytes.isValidUtf8())
            return cell.toUtf8() == bytes;
        return cell.toUtf8().isValidUtf8() && Unescaped(cell.toUtf8()) == bytes.toByteArray();
    };
    const QStringList& cells = rows[1];
    Require(readsBack(cells[0], file.folder) && readsBack(cells[1], file.name) &&
                cells[2] == text &&
                cells[3].toLatin1() == file.details.Field().toByteArray().toHex().toUpper(),
            "a workbook's row reads back as the file", file.folder, file.name, cells.join(u'|'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    File file;
    file.folder = input.Take();
    file.name = input.Take();
    const QByteArrayView header = input.Take();
    file.details.length = quint8(std::min<qsizetype>(header.size(), HeaderDetails::fieldLength));
    std::copy_n(header.begin(), file.details.length, file.details.field.begin());
    file.details.fileSize = header.size() + 2;
    file.path = FullPath(file.folder, file.name);
    const QString text = HeaderTextOfField(file.details.Field());
    CheckTsv(file, text);
    CheckCsv(file, text);
    CheckJson(file, text);
    CheckXlsx(file, text);
    // Messages name files as the window shows them: text, never bytes.
    CheckJsonFailure(file, QString::fromUtf8(input.Rest()));
    return 0;
}
