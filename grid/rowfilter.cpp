#include "rowfilter.h"

#include "checked.h"
#include "grid.h"

#include <array>

bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText)
{
    // An empty search text keeps every row, one with an empty header too.
    if (upperSearchText.isEmpty())
        return true;
    // Header texts are short and nearly always ASCII, whose upper case is
    // ASCII again: those are upper-cased on the stack, without the string
    // toUpper() makes for each row. In scripts/bench, a search that keeps
    // one row in 100 of 32,766 took 2.85 times its floor (filter and paint)
    // without this and 2.22 times with it.
    std::array<char16_t, 32> upper;
    if (headerText.size() <= qsizetype(upper.size())) {
        qsizetype length = 0;
        for (const QChar c : headerText) {
            const char16_t unit = c.unicode();
            if (unit >= 0x80)
                break;
            upper[size_t(length++)] = unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit;
        }
        if (length == headerText.size())
            return QStringView(upper.data(), length).contains(upperSearchText);
    }
    // Upper case, not case folding: "ß" must match "SS". clazy's hint to
    // compare without regard to case would change which rows match.
    return headerText.toUpper().contains( // clazy:exclude=qstring-insensitive-allocation
        upperSearchText, Qt::CaseSensitive);
}

void SearchRows(Grid& grid, const QString& searchText, qint16 standardRowHeight)
{
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    const QString upperSearchText = searchText.toUpper();
    for (qint32 row = 1; row <= last; ++row) {
        grid.SetRowHeight(row, standardRowHeight);
        if (!HeaderTextMatches(grid.TextMatrix(row, 1), upperSearchText))
            grid.SetRowHeight(row, 0);
    }
}

void RestoreRows(Grid& grid, qint16 standardRowHeight)
{
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    for (qint32 row = 0; row <= last; ++row)
        grid.SetRowHeight(row, standardRowHeight);
}
