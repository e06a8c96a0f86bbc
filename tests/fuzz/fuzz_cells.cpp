// Any two cells' bytes, written as a line of the lister's tab-separated text
// for scripts, of its CSV, and of the window's copy: the line has the two
// cells and one line break at its end; read back (the TSV's escapes, RFC
// 4180, the quoting a spreadsheet reads in a copy) each cell gives exactly
// its bytes or text, with the text mark taken off; and no cell that a
// spreadsheet reads starts a formula, before or after it trims the cell.
// The copy's HTML table holds the same texts, as texts, never as markup.

#include "fuzzinput.h"
#include "readback.h"
#include "tablecell.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

char16_t Code(QChar c)
{
    return c.unicode();
}

char16_t Code(char c)
{
    return uint8_t(c);
}

// Whether a spreadsheet would run the cell as it reads it: one that starts
// with =, +, - or @, also after spaces it trims, or one that starts with a
// tab or CR, which some take off to read the rest. (Calc trims spaces
// alone; a cell that spaces and then a tab start stays text there.)
template <typename Text> bool RunsAsFormula(const Text& cell)
{
    const auto formula = [](char16_t c) {
        return c == u'=' || c == u'+' || c == u'-' || c == u'@';
    };
    qsizetype spaces = 0;
    while (spaces < cell.size() && Code(cell[spaces]) == u' ')
        ++spaces;
    if (cell.isEmpty())
        return false;
    const char16_t first = Code(cell[0]);
    return first == u'\t' || first == u'\r' || formula(first) ||
           (spaces < cell.size() && formula(Code(cell[spaces])));
}

// A cell read back as a spreadsheet shows it, and the cell without the text
// mark: every cell that starts with an apostrophe has one in front.
template <typename Text> Text Unmarked(const Text& shown)
{
    return !shown.isEmpty() && shown.front() == u'\'' ? shown.sliced(1) : shown;
}

// The window's copy of one row as a spreadsheet reads the text pasted: a
// cell that starts with a quote is quoted, its quotes doubled; a tab ends a
// cell and a line feed the row.
std::optional<QStringList> CopiedRow(QStringView line)
{
    QStringList cells;
    qsizetype i = 0;
    while (true) {
        QString cell;
        if (i < line.size() && line[i] == u'"') {
            for (++i;; ++i) {
                if (i == line.size())
                    return std::nullopt;
                if (line[i] == u'"') {
                    if (i + 1 < line.size() && line[i + 1] == u'"') {
                        cell += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i];
            }
        } else {
            for (; i < line.size() && line[i] != u'\t' && line[i] != u'\n'; ++i) {
                if (line[i] == u'"' || line[i] == u'\r')
                    return std::nullopt;
                cell += line[i];
            }
        }
        cells.push_back(cell);
        if (line.sliced(i) == u"\n")
            return cells;
        if (i == line.size() || line[i] != u'\t')
            return std::nullopt;
        ++i;
    }
}

void CheckTsv(QByteArrayView a, QByteArrayView b)
{
    QByteArray line;
    AppendTsvCell(line, a);
    line += '\t';
    AppendTsvCell(line, b);
    line += '\n';
    Require(line.count('\n') == 1 && !line.contains('\r'), "a TSV line has one line break", a, b,
            line);
    const QList<QByteArray> cells = line.chopped(1).split('\t');
    Require(cells.size() == 2, "a TSV line has its two cells", a, b, line);
    for (int i = 0; i < 2; ++i) {
        const QByteArrayView given = i == 0 ? a : b;
        Require(QByteArrayView(cells[i]).isValidUtf8(), "a TSV cell is UTF-8", given, cells[i]);
        Require(Unescaped(cells[i]) == given.toByteArray(), "a TSV cell reads back as its bytes",
                given, cells[i]);
    }
}

void CheckCsv(QByteArrayView a, QByteArrayView b)
{
    QByteArray line;
    AppendCsvCell(line, a);
    line += ',';
    AppendCsvCell(line, b);
    line += "\r\n";
    const std::optional<QList<QByteArray>> fields = CsvRecord(line);
    Require(fields && fields->size() == 2, "a CSV line is one record of its two cells", a, b, line);
    for (int i = 0; i < 2; ++i) {
        const QByteArrayView given = i == 0 ? a : b;
        const QByteArray& shown = (*fields)[i];
        Require(Unmarked(shown) == given.toByteArray(), "a CSV cell reads back as its bytes", given,
                shown);
        Require(!RunsAsFormula(shown), "no CSV cell runs as a formula", given, shown);
    }
    if (a != b)
        Require((*fields)[0] != (*fields)[1], "two cells never read alike", a, b);
}

void CheckCopy(const QString& a, const QString& b)
{
    const QString line = TsvCell(a) + u'\t' + TsvCell(b) + u'\n';
    const std::optional<QStringList> cells = CopiedRow(line);
    Require(cells && cells->size() == 2, "a copied row has its two cells", a, b, line);
    for (int i = 0; i < 2; ++i) {
        const QString& given = i == 0 ? a : b;
        const QString& shown = (*cells)[i];
        Require(Unmarked(shown) == given, "a copied cell reads back as its text", given, shown);
        Require(!RunsAsFormula(shown), "no copied cell runs as a formula", given, shown);
        Require(FormulaSafe(given) == shown, "the copy's guard is FormulaSafe's", given, shown);
    }
    if (a != b)
        Require((*cells)[0] != (*cells)[1], "two copied cells never read alike", a, b);
}

// A cell of the copy's HTML read as a browser reads it: the cell's text with
// no markup but the marks for spaces and line breaks, or nothing where it
// holds other markup or a space that HTML would fold.
std::optional<QString> HtmlCellText(QStringView html)
{
    static const QString spaces = u"<span style=\"mso-spacerun:yes\">"_s;
    static const QString lineBreak = u"<br style=\"mso-data-placement:same-cell\">"_s;
    static const std::pair<QString, QChar> entities[] = {
        {u"&lt;"_s, u'<'}, {u"&gt;"_s, u'>'}, {u"&amp;"_s, u'&'}, {u"&quot;"_s, u'"'}};
    QString text;
    for (qsizetype i = 0; i < html.size();) {
        const QStringView rest = html.sliced(i);
        if (rest.startsWith(spaces)) {
            i += spaces.size();
            qsizetype n = 0;
            while (html.sliced(i).startsWith(u"&nbsp;")) {
                i += 6;
                ++n;
            }
            if (n == 0 || !html.sliced(i).startsWith(u"</span>"))
                return std::nullopt;
            i += 7;
            text += QString(n, u' ');
            continue;
        }
        if (rest.startsWith(lineBreak)) {
            i += lineBreak.size();
            text += u'\n';
            continue;
        }
        if (rest.front() == u'&') {
            const auto entity =
                std::find_if(std::begin(entities), std::end(entities),
                             [&rest](const auto& e) { return rest.startsWith(e.first); });
            if (entity == std::end(entities))
                return std::nullopt;
            i += entity->first.size();
            text += entity->second;
            continue;
        }
        if (rest.front() == u'<' || rest.front() == u'>')
            return std::nullopt;
        // A space that HTML would fold away: first, last, or after another.
        if (rest.front() == u' ' &&
            (i == 0 || i + 1 == html.size() || html[i - 1] == u' ' || html[i + 1] == u' '))
            return std::nullopt;
        text += rest.front();
        ++i;
    }
    return text;
}

void CheckHtml(const QString& a, const QString& b)
{
    const QString html = HtmlTable({{a, b}});
    const QString head = u"<html><head><meta charset=\"utf-8\"></head><body><table><tr>"_s;
    const QString tail = u"</tr></table></body></html>"_s;
    const QString open = u"<td style='mso-number-format:\"\\@\"' sdnum=\"1033;0;@\">"_s;
    Require(html.startsWith(head) && html.endsWith(tail), "the HTML is one table of one row", a, b,
            html);
    QStringView row =
        QStringView(html).sliced(head.size(), html.size() - head.size() - tail.size());
    for (int i = 0; i < 2; ++i) {
        const QString& given = i == 0 ? a : b;
        Require(row.startsWith(open), "each HTML cell is marked as text", given, html);
        row = row.sliced(open.size());
        const qsizetype end = row.indexOf(u"</td>");
        Require(end >= 0, "each HTML cell ends", given, html);
        const std::optional<QString> text = HtmlCellText(row.first(end));
        Require(text.has_value(), "an HTML cell holds no markup of its text", given, html);
        Require(*text == FormulaSafe(given), "an HTML cell reads back as the copy's text", given,
                *text);
        row = row.sliced(end + 5);
    }
    Require(row.isEmpty(), "the HTML row has its two cells", a, b, html);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView a = input.Take();
    const QByteArrayView b = input.Rest();
    CheckTsv(a, b);
    CheckCsv(a, b);
    CheckCopy(QString::fromUtf8(a), QString::fromUtf8(b));
    CheckCopy(Utf16Of(a), Utf16Of(b));
    CheckHtml(QString::fromUtf8(a), QString::fromUtf8(b));
    CheckHtml(Utf16Of(a), Utf16Of(b));
    // The lister's guard, on bytes, marks what the window's, on text, marks.
    if (a.isValidUtf8())
        Require(NeedsTextMark(a) == (FormulaSafe(QString::fromUtf8(a)) != QString::fromUtf8(a)),
                "the lister's guard and the window's agree", a);
    return 0;
}
