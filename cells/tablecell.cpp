#include "tablecell.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Text with none of the special characters comes back as it is; otherwise a"b becomes "a""b".
QString Quoted(const QString& text, QStringView special)
{
    if (std::none_of(special.begin(), special.end(), [&text](QChar c) { return text.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

char16_t Code(QChar c)
{
    return c.unicode();
}

// Goes through unsigned char so that bytes from 0x80 up do not turn negative and widen to 0xFFxx.
char16_t Code(char c)
{
    return static_cast<unsigned char>(c);
}

template <typename Text> bool StartsLikeAFormula(const Text& cell)
{
    if (cell.isEmpty())
        return false;
    const char16_t first = Code(cell.front());
    if (first == u'\t' || first == u'\r' || first == u'\'')
        return true;
    // The first character that is not a space decides: "  =1" counts as a formula, "a=1" and a
    // cell of spaces do not.
    for (const auto c : cell) {
        if (const char16_t code = Code(c); code != u' ')
            return code == u'=' || code == u'+' || code == u'-' || code == u'@';
    }
    return false;
}

QString HtmlCell(const QString& cell)
{
    const QString text = FormulaSafe(cell);
    QString html;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            qsizetype end = i;
            while (end < text.size() && text[end] == u' ')
                ++end;
            // HTML folds spaces into one and drops them at a cell's ends;
            // Office's mark for spaces that count keeps them, and Calc
            // reads the no-break spaces as spaces.
            if (end - i == 1 && i > 0 && end < text.size())
                html += u' ';
            else
                html += u"<span style=\"mso-spacerun:yes\">"_s + u"&nbsp;"_s.repeated(end - i) +
                        u"</span>"_s;
            i = end;
            continue;
        }
        switch (text[i].unicode()) {
        case u'<':
            html += u"&lt;"_s;
            break;
        case u'>':
            html += u"&gt;"_s;
            break;
        case u'&':
            html += u"&amp;"_s;
            break;
        case u'"':
            html += u"&quot;"_s;
            break;
        case u'\n':
            // Without its mark, Excel would start a row of its own there.
            html += u"<br style=\"mso-data-placement:same-cell\">"_s;
            break;
        default:
            html += text[i];
        }
        ++i;
    }
    return html;
}

} // namespace

QString HtmlTable(const QList<QStringList>& rows)
{
    // Excel reads the number format "@" (text) from the cell's style, Calc
    // from its own attribute: the format's language, then the format.
    QString html = u"<html><head><meta charset=\"utf-8\"></head><body><table>"_s;
    for (const QStringList& row : rows) {
        html += u"<tr>"_s;
        for (const QString& cell : row)
            html += u"<td style='mso-number-format:\"\\@\"' sdnum=\"1033;0;@\">"_s +
                    HtmlCell(cell) + u"</td>"_s;
        html += u"</tr>"_s;
    }
    return html + u"</table></body></html>"_s;
}

bool NeedsTextMark(QByteArrayView utf8)
{
    return StartsLikeAFormula(utf8);
}

QString FormulaSafe(const QString& cell)
{
    return StartsLikeAFormula(cell) ? u'\'' + cell : cell;
}

// The mark must come before the quoting, because a quoted cell starts with a quote and would hide
// its = from the test.
QString TsvCell(const QString& cell)
{
    return Quoted(FormulaSafe(cell), u"\t\n\r\"");
}

qsizetype Utf8SequenceLength(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    // Unicode's table of well-formed sequences: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    qsizetype length = 0;
    // Only the second byte has a range that depends on the lead: E0 80 80 fails as 80 is below A0,
    // and ED A0 80 fails as A0 is above 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

void AppendTsvCell(QByteArray& line, QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    // Windows names hold no tab, CR or LF, and header texts no control
    // character: there is nothing to escape, and a path is written as
    // Explorer and findstr take it. Names are UTF-8 from the system's text;
    // any byte that is not is written as U+FFFD.
    if (bytes.isValidUtf8())
        line += bytes;
    else
        line += QString::fromUtf8(bytes).toUtf8();
    return;
#endif
    static constexpr char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size();) {
        // What needs no escape is copied a run at a time: ASCII but the
        // four escaped characters, and whole UTF-8 sequences.
        qsizetype end = i;
        while (end < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[end]);
            if (c == '\t' || c == '\n' || c == '\r' || c == '\\')
                break;
            const qsizetype length = c < 0x80 ? 1 : Utf8SequenceLength(bytes.sliced(end));
            if (length == 0)
                break;
            end += length;
        }
        if (end > i)
            line += bytes.sliced(i, end - i);
        if (end == bytes.size())
            return;
        i = end + 1;
        switch (const char c = bytes[end]) {
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\\':
            line += "\\\\";
            break;
        default: {
            const auto byte = static_cast<unsigned char>(c);
            const char escaped[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
            line += QByteArrayView(escaped, sizeof escaped);
        }
        }
    }
}

void AppendCsvCell(QByteArray& line, QByteArrayView bytes)
{
    const bool mark = NeedsTextMark(bytes);
    const bool quote = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return c == ',' || c == '"' || c == '\n' || c == '\r';
    });
    if (quote)
        line += '"';
    if (mark)
        line += '\'';
    // Copied a run at a time, each quote doubled.
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype quoteAt = bytes.indexOf('"', i);
        const qsizetype end = quoteAt == -1 ? bytes.size() : quoteAt + 1;
        line += bytes.sliced(i, end - i);
        if (quoteAt != -1)
            line += '"';
        i = end;
    }
    if (quote)
        line += '"';
}
