#include "gridmodel.h"

#include "plaintext.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <stdexcept>
#include <utility>

GridModel::GridModel(int rows, int cols, int defaultRowHeight, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_cols(cols), m_defaultRowHeight(defaultRowHeight),
      m_cells(size_t(rows) * size_t(cols)), m_details(size_t(rows)),
      m_heights(size_t(rows), defaultRowHeight)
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

int GridModel::ShownCount() const
{
    return m_allShown ? m_rows - 1 : int(m_shown.size());
}

int GridModel::GridRow(int viewRow) const
{
    return m_allShown ? viewRow + 1 : m_shown[size_t(viewRow)];
}

int GridModel::ViewRow(int gridRow) const
{
    if (gridRow < 1 || gridRow >= m_rows)
        return -1;
    if (m_allShown)
        return gridRow - 1;
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), gridRow);
    return it != m_shown.end() && *it == gridRow ? int(it - m_shown.begin()) : -1;
}

void GridModel::SetRows(int rows)
{
    if (rows < 1)
        throw std::invalid_argument("the grid keeps its title row");
    if (rows == m_rows)
        return;
    // Structural changes work on an up-to-date view.
    if (m_heightsPending)
        UpdateShownRows();

    if (rows > m_rows) {
        const int first = ShownCount();
        beginInsertRows({}, first, first + (rows - m_rows) - 1);
        const int oldRows = m_rows;
        m_rows = rows;
        m_cells.resize(size_t(rows) * size_t(m_cols));
        m_details.resize(size_t(rows));
        m_heights.resize(size_t(rows), m_defaultRowHeight);
        if (!m_allShown)
            for (int row = oldRows; row < rows; ++row)
                m_shown.push_back(row);
        endInsertRows();
        return;
    }

    // The removed rows are a suffix of the grid, so their shown rows are a
    // suffix of the view.
    const int first =
        m_allShown ? rows - 1
                   : int(std::lower_bound(m_shown.begin(), m_shown.end(), rows) - m_shown.begin());
    const int last = ShownCount() - 1;
    if (first <= last)
        beginRemoveRows({}, first, last);
    m_rows = rows;
    m_cells.resize(size_t(rows) * size_t(m_cols));
    m_cells.shrink_to_fit();
    m_details.resize(size_t(rows));
    m_details.shrink_to_fit();
    if (m_stoppedRow >= rows)
        m_stoppedRow = -1;
    m_heights.resize(size_t(rows));
    m_heights.shrink_to_fit();
    if (!m_allShown)
        m_shown.resize(size_t(first));
    if (first <= last)
        endRemoveRows();
}

void GridModel::SetTextMatrix(int row, int col, QString text)
{
    CheckCell(row, col);
    QString& cell = m_cells[size_t(row) * size_t(m_cols) + size_t(col)];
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
    if (col == m_detailsCol)
        m_details[size_t(row)] = {};
    CellWritten(row, col);
}

void GridModel::CellWritten(int row, int col)
{
    if (m_batchDepth > 0) {
        m_batchFirst = m_batchFirst > m_batchLast ? row : std::min(m_batchFirst, row);
        m_batchLast = std::max(m_batchLast, row);
        return;
    }
    const int viewRow = ViewRow(row);
    if (viewRow >= 0) {
        const QModelIndex cell = index(viewRow, col);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void GridModel::BeginWrites()
{
    if (m_batchDepth++ == 0) {
        m_batchFirst = 0;
        m_batchLast = -1;
    }
}

void GridModel::EndWrites()
{
    if (--m_batchDepth > 0 || m_batchFirst > m_batchLast)
        return;
    // The view rows of the shown grid rows from m_batchFirst to m_batchLast;
    // rows may have been removed since they were written.
    const int lastRow = std::min(m_batchLast, m_rows - 1);
    int first = -1;
    int last = -1;
    if (m_allShown) {
        first = m_batchFirst - 1;
        last = lastRow - 1;
    } else {
        first =
            int(std::lower_bound(m_shown.begin(), m_shown.end(), m_batchFirst) - m_shown.begin());
        last = int(std::upper_bound(m_shown.begin(), m_shown.end(), lastRow) - m_shown.begin()) - 1;
    }
    m_batchLast = -1;
    if (first < 0 || first > last)
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, m_cols - 1), {Qt::DisplayRole});
}

void GridModel::SetDetailsColumn(int col, DetailsText text, DetailsText toolTip)
{
    m_detailsCol = col;
    m_detailsText = text;
    m_detailsToolTip = toolTip;
}

void GridModel::SetRowDetails(int row, const HeaderDetails& details)
{
    CheckRow(row);
    m_details[size_t(row)] = details;
    if (row > 0 && m_detailsCol >= 0 && m_detailsCol < m_cols) {
        // The text written before is left for the details to stand for.
        if (details.Known())
            m_cells[size_t(row) * size_t(m_cols) + size_t(m_detailsCol)] = QString();
        CellWritten(row, m_detailsCol);
    }
}

void GridModel::SetStoppedRow(int row, const QString& reason)
{
    if (row != -1)
        CheckRow(row);
    const int before = m_stoppedRow;
    m_stoppedRow = row;
    m_stoppedReason = reason;
    for (const int changed : {before, row}) {
        if (const int viewRow = ViewRow(changed); viewRow >= 0)
            Q_EMIT dataChanged(
                index(viewRow, 0), index(viewRow, m_cols - 1),
                {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
}

bool GridModel::UpdateShownRows()
{
    m_heightsPending = false;
    std::vector<int> shown;
    bool allShown = true;
    for (int row = 1; row < m_rows; ++row) {
        if (m_heights[size_t(row)] > 0) {
            if (!allShown)
                shown.push_back(row);
            continue;
        }
        if (allShown) {
            allShown = false;
            shown.reserve(size_t(m_rows));
            for (int before = 1; before < row; ++before)
                shown.push_back(before);
        }
    }
    if (allShown == m_allShown && shown == m_shown)
        return false;
    beginResetModel();
    m_allShown = allShown;
    m_shown = std::move(shown);
    m_shown.shrink_to_fit();
    endResetModel();
    return true;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ShownCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = GridRow(index.row());
    const int col = index.column();
    const bool stopped = row == m_stoppedRow && col == 0;
    switch (role) {
    case Qt::DisplayRole:
        return TextMatrix(row, col);
    case Qt::AccessibleDescriptionRole:
        // The mark's reason reaches assistive tools on both cells of the row.
        if (row == m_stoppedRow)
            return m_stoppedReason;
        return {};
    case Qt::DecorationRole:
        if (stopped)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ToolTipRole: {
        if (stopped)
            return PlainToolTip(m_stoppedReason);
        const HeaderDetails& details = m_details[size_t(row)];
        if (col == m_detailsCol && m_detailsToolTip && details.Known())
            return PlainToolTip(m_detailsToolTip(details));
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
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
        section < ShownCount())
        return GridRow(section);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
