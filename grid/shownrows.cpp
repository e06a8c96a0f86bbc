#include "shownrows.h"

ShownRows::ShownRows(GridModel* rows, QObject* parent) : QSortFilterProxyModel(parent), m_rows(rows)
{
    // Heights are plain stores; the grid asks for the filter when they are
    // all written, not at every write.
    setDynamicSortFilter(false);
    setSourceModel(rows);
}

void ShownRows::Refilter()
{
    // Heights rewritten as they were (a restore of a table that shows every
    // row) leave the view as it is.
    bool same = true;
    for (int row = 0; row < m_rows->rowCount() && same; ++row)
        same = filterAcceptsRow(row, {}) == mapFromSource(m_rows->index(row, 0)).isValid();
    if (same)
        return;
    // One change of layout for the whole filter: filtering again row by row
    // tells the view of each run of rows that goes or comes, a cost that
    // grows with the square of the rows when every other row is hidden.
    invalidate();
}

int ShownRows::GridRow(int viewRow) const
{
    return mapToSource(index(viewRow, 0)).row() + 1;
}

bool ShownRows::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return m_rows->RowHeight(sourceRow + 1) > 0;
}
