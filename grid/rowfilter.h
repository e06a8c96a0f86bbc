#pragma once

#include <QString>

class Grid;

// The search filter works on the grid's row heights alone: a row of height 0
// is hidden, a row of `standardRowHeight` is seen. It keeps no state of its own.

// Shows each row below the title row whose header text (column 1) contains
// `searchText` without regard to letter case, and hides the others. An empty
// search text keeps every row.
void SearchRows(Grid& grid, const QString& searchText, qint16 standardRowHeight);

// Gives every row, the title row included, `standardRowHeight`.
void RestoreRows(Grid& grid, qint16 standardRowHeight);

// Whether a row with this header text passes the filter for an upper-cased
// search text.
bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText);
