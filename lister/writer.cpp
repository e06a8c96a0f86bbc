#include "writer.h"

#include "failure.h"
#include "headertext.h"
#include "nativename.h"
#include "tablecell.h"

#include <QJsonDocument>
#include <QStringDecoder>

#include <utility>

using namespace Qt::StringLiterals;

namespace Lister {

namespace {

QByteArray Hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex().toUpper();
}

// A name as JSON has it: the real name, and its bytes in hexadecimal when
// they are not UTF-8 (the text then has U+FFFD for them).
void AddName(QJsonObject& object, const QString& key, QByteArrayView native)
{
    object[key] = DecodedName(native);
    if (!native.isValidUtf8())
        object[key + u"_bytes"_s] = QString::fromLatin1(Hex(native));
}

QJsonObject FileObject(QByteArrayView folder, QByteArrayView name, QByteArrayView path)
{
    QJsonObject object;
    AddName(object, u"folder"_s, folder);
    AddName(object, u"name"_s, name);
    AddName(object, u"path"_s, path);
    return object;
}

// A name or path in a workbook's cell: its text where it is UTF-8, and
// otherwise as the TSV has it, each byte that is not UTF-8 as \xHH.
QString SheetText(QByteArrayView bytes)
{
    QByteArray escaped;
    if (!bytes.isValidUtf8()) {
        AppendTsvCell(escaped, bytes);
        bytes = escaped;
    }
    // A name may begin with U+FEFF, which is then a character of it, not a
    // byte-order mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

QByteArray JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// The cells of one line of TSV or CSV.
class Writer::Line
{
public:
    // Room for `size` bytes is made at once.
    explicit Line(Format format, qsizetype size = 0) : m_csv(format == Format::Csv)
    {
        m_line.reserve(size);
    }

    void AddCell(QByteArrayView bytes)
    {
        if (m_cells++ > 0)
            m_line += m_csv ? ',' : '\t';
        if (m_csv)
            AppendCsvCell(m_line, bytes);
        else
            AppendTsvCell(m_line, bytes);
    }
    void AddTextCell(const QString& text) { AddCell(text.toUtf8()); }
    QByteArray End() &&
    {
        m_line += m_csv ? "\r\n" : "\n";
        return std::move(m_line);
    }

private:
    const bool m_csv;
    QByteArray m_line;
    qsizetype m_cells = 0;
};

Writer::Writer(const Options& options, const Sinks& sinks, bool withFolder)
    : m_options(options), m_sinks(sinks), m_lines{options.format, options.hex, withFolder}
{}

void Writer::WriteTitles()
{
    // Excel opens a CSV as UTF-8 only with a byte-order mark first, as its
    // own "CSV UTF-8" writes; without one it takes the ANSI code page.
    if (m_options.format == Format::Csv)
        m_sinks.output(QByteArrayLiteral("\xEF\xBB\xBF"));
    if (!m_options.titles || m_options.format == Format::Json)
        return;
    if (m_options.format == Format::Xlsx) {
        QStringList row;
        if (m_lines.withFolder)
            row << Orvanel::tr("Folder");
        row << Orvanel::tr("3dz/ter file") << Orvanel::tr("TPC file in header");
        if (m_options.hex)
            row << Orvanel::tr("Header bytes");
        m_sinks.row(row);
        return;
    }
    Line line(m_options.format);
    if (m_lines.withFolder)
        line.AddTextCell(Orvanel::tr("Folder"));
    line.AddTextCell(Orvanel::tr("3dz/ter file"));
    line.AddTextCell(Orvanel::tr("TPC file in header"));
    if (m_options.hex)
        line.AddTextCell(Orvanel::tr("Header bytes"));
    WriteLine(std::move(line).End());
}

void Writer::WriteFileRow(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                          const HeaderDetails& details)
{
    if (m_options.format == Format::Xlsx) {
        QStringList row;
        if (m_lines.withFolder)
            row << SheetText(folder);
        row << SheetText(name) << HeaderTextOfField(details.Field());
        if (m_options.hex)
            row << SheetText(Hex(details.Field()));
        m_sinks.row(row);
        return;
    }
    WriteLine(m_lines.FileRow(folder, name, path, details));
}

void Writer::WriteFileError(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                            const QString& message)
{
    WriteLine(m_lines.FileError(folder, name, path, message));
}

void Writer::WriteFolderError(QByteArrayView folder, const QString& message)
{
    if (m_options.format != Format::Json)
        return;
    QJsonObject object;
    AddName(object, u"folder"_s, folder);
    object[u"error"_s] = message;
    WriteLine(JsonLine(object));
}

void Writer::WriteLine(const QByteArray& line)
{
    if (!line.isEmpty())
        m_sinks.output(line);
}

QByteArray Writer::LineFormat::FileRow(QByteArrayView folder, QByteArrayView name,
                                       QByteArrayView path, const HeaderDetails& details) const
{
    if (format == Format::Json) {
        QJsonObject object = FileObject(folder, name, path);
        object[u"text"_s] = HeaderTextOfField(details.Field());
        object[u"bytes"_s] = QString::fromLatin1(Hex(details.Field()));
        object[u"size"_s] = double(details.fileSize);
        return JsonLine(object);
    }
    // The names, the text of up to 14 characters of up to 3 bytes each, the
    // bytes in hexadecimal and what separates them, unless a name is escaped.
    Line line(format, (withFolder ? folder.size() : 0) + name.size() + 80);
    if (withFolder)
        line.AddCell(folder);
    line.AddCell(name);
    line.AddTextCell(HeaderTextOfField(details.Field()));
    if (hex)
        line.AddCell(Hex(details.Field()));
    return std::move(line).End();
}

QByteArray Writer::LineFormat::FileError(QByteArrayView folder, QByteArrayView name,
                                         QByteArrayView path, const QString& message) const
{
    if (format != Format::Json)
        return {};
    QJsonObject object = FileObject(folder, name, path);
    object[u"error"_s] = message;
    return JsonLine(object);
}

} // namespace Lister
