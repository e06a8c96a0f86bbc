/*
 * Keeps the table's cells in one array, row after row, and translates between grid rows, where the
 * title row is 0, and model rows, which start just below it. A write below the title row is
 * range-checked and stored, then either signalled at once or added to a span of rows that the end
 * of the outermost batch signals as one. Heights lie in a second array that is resized together
 * with the cells.
 */
#include "gridmodel.h"

#include "plaintext.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <stdexcept>
#include <utility>

GridModel::GridModel(int rows, int cols, int defaultRowHeight, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_cols(cols), m_defaultRowHeight(defaultRowHeight),
      m_cells(size_t(rows) * size_t(cols)), m_heights(size_t(rows), defaultRowHeight)
{
    if (rows < 1 || cols < 1 || defaultRowHeight < 1)
        throw std::invalid_argument("GridModel needs a title row, a column and a row height");
}

void GridModel::RowOutOfRange()
{
    throw std::out_of_range("grid row out of range");
}

void GridModel::ColumnOutOfRange()
{
    throw std::out_of_range("grid column out of range");
}

void GridModel::SetRows(int rows)
{
    // Keeping the title row means rowCount, one less than m_rows, cannot go negative.
    if (rows < 1)
        throw std::invalid_argument("the grid keeps its title row");
    if (rows == m_rows)
        return;
    // The model's row r is the grid's row r + 1.
    if (rows > m_rows) {
        // Growing from 3 grid rows to 5 inserts model rows 2 to 3.
        beginInsertRows({}, m_rows - 1, rows - 2);
        m_rows = rows;
        // The column count stays fixed, so resizing at the end leaves the texts of the remaining
        // rows in place.
        m_cells.resize(size_t(rows) * size_t(m_cols));
        m_heights.resize(size_t(rows), m_defaultRowHeight);
        endInsertRows();
        return;
    }
    beginRemoveRows({}, rows - 1, m_rows - 2);
    m_rows = rows;
    m_cells.resize(size_t(rows) * size_t(m_cols));
    m_cells.shrink_to_fit();
    // The mark goes with its row, or a row added later under that number would show as failed.
    if (m_failedRow >= rows)
        m_failedRow = -1;
    m_heights.resize(size_t(rows));
    m_heights.shrink_to_fit();
    endRemoveRows();
}

void GridModel::SetTextMatrix(int row, int col, QString text)
{
    CheckCell(row, col);
    QString& cell = m_cells[size_t(row) * size_t(m_cols) + size_t(col)];
    // The title row has no model index, so its change goes out as a header signal, even in an open
    // batch.
    if (row == 0) {
        // Every scan writes the titles again; the same text must not lay
        // out and paint the title row again.
        if (cell == text)
            return;
        cell = std::move(text);
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    cell = std::move(text);
    CellWritten(row, col);
}

void GridModel::CellWritten(int row, int col)
{
    // Writes to rows 7 and then 4 make the span 7 to 7, then 4 to 7.
    if (m_batchDepth > 0) {
        m_batchFirst = m_batchFirst > m_batchLast ? row : std::min(m_batchFirst, row);
        m_batchLast = std::max(m_batchLast, row);
        return;
    }
    const QModelIndex cell = index(row - 1, col);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

void GridModel::BeginWrites()
{
    // A nested batch adds to the span already open; the outermost one alone resets it.
    if (m_batchDepth++ == 0) {
        m_batchFirst = 0;
        m_batchLast = -1;
    }
}

void GridModel::EndWrites()
{
    if (--m_batchDepth > 0 || m_batchFirst > m_batchLast)
        return;
    // Rows may have been removed since they were written.
    const int first = m_batchFirst - 1;
    // With rows 4 to 9 written and the table since cut to 6 rows, model rows 3 to 4 are signalled.
    const int last = std::min(m_batchLast, m_rows - 1) - 1;
    m_batchLast = -1;
    if (first < 0 || first > last)
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, m_cols - 1), {Qt::DisplayRole});
}

void GridModel::SetToolTipSource(int col, ToolTipSource source)
{
    // There is one source at a time: setting it for another column replaces the earlier one.
    m_toolTipCol = col;
    m_toolTipSource = std::move(source);
}

void GridModel::SetFailedRow(int row, const QString& reason, const QString& copied)
{
    if (row != -1)
        CheckRow(row);
    const int before = m_failedRow;
    m_failedRow = row;
    m_failedReason = reason;
    m_failedCopy = copied;
    // The old row is signalled too, so that its mark disappears; -1 and the title row are skipped.
    for (const int changed : {before, row}) {
        if (changed >= 1 && changed < m_rows)
            Q_EMIT dataChanged(
                index(changed - 1, 0), index(changed - 1, m_cols - 1),
                {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
}

void GridModel::HeightsApplied()
{
    // The next height write emits rowHeightsPending again; while the flag is up, writes stay
    // silent.
    m_heightsPending = false;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    const bool failed = row == m_failedRow && col == 0;
    switch (role) {
    case Qt::DisplayRole:
        return TextMatrix(row, col);
    case Qt::AccessibleDescriptionRole:
        // The mark's reason reaches assistive tools on both cells of the row.
        if (row == m_failedRow)
            return m_failedReason;
        return {};
    case Qt::DecorationRole:
        if (failed)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ToolTipRole: {
        if (failed)
            return PlainToolTip(m_failedReason);
        if (col == m_toolTipCol && m_toolTipSource) {
            // Just a null tip falls through to the cell's text; an empty one counts as an answer.
            if (const QString tip = m_toolTipSource(row); !tip.isNull())
                return PlainToolTip(tip);
        }
        return PlainToolTip(TextMatrix(row, col));
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_cols) {
        if (role == Qt::DisplayRole)
            return TextMatrix(0, section);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Row labels equal the grid's row numbers: section 0 reads 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
        section < m_rows - 1)
        return section + 1;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
