#include "writer.h"

#include "failure.h"
#include "headertext.h"
#include "nativename.h"
#include "tablecell.h"

#include <QJsonDocument>
#include <QStringDecoder>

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

} // namespace

Writer::Writer(const Options& options, const Sinks& sinks, bool withFolder)
    : m_options(options), m_sinks(sinks), m_withFolder(withFolder)
{}

void Writer::WriteTitles()
{
    // Excel opens a CSV as UTF-8 only with a byte-order mark first, as its
    // own "CSV UTF-8" writes; without one it takes the ANSI code page.
    if (m_options.format == Format::Csv)
        m_sinks.output(QByteArrayLiteral("\xEF\xBB\xBF"));
    if (!m_options.titles || m_options.format == Format::Json)
        return;
    StartLine();
    if (m_withFolder)
        AddTextCell(Orvanel::tr("Folder"));
    AddTextCell(Orvanel::tr("3dz/ter file"));
    AddTextCell(Orvanel::tr("TPC file in header"));
    if (m_options.hex)
        AddTextCell(Orvanel::tr("Header bytes"));
    EndLine();
}

void Writer::WriteFileRow(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                          const HeaderDetails& details)
{
    if (m_options.format == Format::Json) {
        QJsonObject object = FileObject(folder, name, path);
        object[u"text"_s] = HeaderTextOfField(details.Field());
        object[u"bytes"_s] = QString::fromLatin1(Hex(details.Field()));
        object[u"size"_s] = double(details.fileSize);
        WriteJson(object);
        return;
    }
    StartLine();
    if (m_withFolder)
        AddCell(folder);
    AddCell(name);
    AddTextCell(HeaderTextOfField(details.Field()));
    if (m_options.hex)
        AddCell(Hex(details.Field()));
    EndLine();
}

void Writer::WriteFileError(QByteArrayView folder, QByteArrayView name, QByteArrayView path,
                            const QString& message)
{
    if (m_options.format != Format::Json)
        return;
    QJsonObject object = FileObject(folder, name, path);
    object[u"error"_s] = message;
    WriteJson(object);
}

void Writer::WriteFolderError(QByteArrayView folder, const QString& message)
{
    if (m_options.format != Format::Json)
        return;
    QJsonObject object;
    AddName(object, u"folder"_s, folder);
    object[u"error"_s] = message;
    WriteJson(object);
}

void Writer::WriteJson(const QJsonObject& object)
{
    m_sinks.output(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

void Writer::StartLine()
{
    m_line.clear();
    m_row.clear();
    m_cells = 0;
}

void Writer::AddCell(QByteArrayView bytes)
{
    if (m_options.format == Format::Xlsx) {
        m_row << SheetText(bytes);
        return;
    }
    const bool csv = m_options.format == Format::Csv;
    if (m_cells++ > 0)
        m_line += csv ? ',' : '\t';
    if (csv)
        AppendCsvCell(m_line, bytes);
    else
        AppendTsvCell(m_line, bytes);
}

void Writer::AddTextCell(const QString& text)
{
    if (m_options.format == Format::Xlsx) {
        m_row << text;
        return;
    }
    m_utf8 = text.toUtf8();
    AddCell(m_utf8);
}

void Writer::EndLine()
{
    if (m_options.format == Format::Xlsx) {
        m_sinks.row(m_row);
        return;
    }
    m_line += m_options.format == Format::Csv ? "\r\n" : "\n";
    m_sinks.output(m_line);
}

} // namespace Lister
