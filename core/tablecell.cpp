/*
 * Turns a cell into tab- or comma-separated text by marking formulas first and quoting the result
 * after.
 */
#include "tablecell.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString Quoted(const QString& text, QStringView special)
{
    if (std::none_of(special.begin(), special.end(), [&text](QChar c) { return text.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

QString FormulaSafe(const QString& cell)
{
    const bool formula = !cell.isEmpty() && QStringView(u"=+-@").contains(cell.front());
    return formula ? u'\'' + cell : cell;
}

QString TsvCell(const QString& cell)
{
    return Quoted(FormulaSafe(cell), u"\t\n\r\"");
}

// The apostrophe ends up inside the quotes: =1,2 becomes "'=1,2".
QString CsvCell(const QString& cell)
{
    return Quoted(FormulaSafe(cell), u",\n\r\"");
}
