#include "rowfilter.h"

#include "grid.h"

bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText)
{
    // An empty search text keeps every row, one with an empty header too.
    // Upper case, not case folding: "ß" must match "SS". clazy's hint to
    // compare without regard to case would change which rows match.
    return upperSearchText.isEmpty() ||
           headerText.toUpper().contains( // clazy:exclude=qstring-insensitive-allocation
               upperSearchText, Qt::CaseSensitive);
}

void SearchRows(Grid& grid, const QString& searchText, qint16 standardRowHeight)
{
    const qint32 last = grid.Rows() - 1; // a grid has no fewer than 0 rows
    const QString upperSearchText = searchText.toUpper();
    // Each row is shown before it is tested, so that a failure in the test
    // leaves that row shown.
    for (qint32 row = 1; row <= last; ++row) {
        grid.SetRowHeight(row, standardRowHeight);
        if (!HeaderTextMatches(grid.TextMatrix(row, 1), upperSearchText))
            grid.SetRowHeight(row, 0);
    }
}

void RestoreRows(Grid& grid, qint16 standardRowHeight)
{
    const qint32 last = grid.Rows() - 1; // a grid has no fewer than 0 rows
    for (qint32 row = 0; row <= last; ++row)
        grid.SetRowHeight(row, standardRowHeight);
}
