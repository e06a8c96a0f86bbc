#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// The results table's state: the text of every cell and the height of every
// row, in twips. Rows are numbered as the program sees them, row 0 being the
// title row; as a model it offers row 0 as the horizontal header's texts and
// the grid's row r as its row r - 1, every row, whatever its height. Which
// rows are seen is the grid's filter's business (ShownRows).
//
// A height write is a plain store that reaches the view when the grid next
// brings it up to date, once for a whole filter over thousands of rows.
class GridModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridModel)

public:
    explicit GridModel(int rows, int cols, int defaultRowHeight, QObject* parent = nullptr);

    int Rows() const { return m_rows; }
    // Keeps the rows that remain as they are; added rows are empty and of the
    // default height.
    void SetRows(int rows);
    int Cols() const { return m_cols; }

    QString TextMatrix(int row, int col) const;
    // Takes the text by value: a scan hands over tens of thousands of new ones.
    void SetTextMatrix(int row, int col, QString text);

    // Where the tooltips of column `col` come from, made when one is shown:
    // `source` gives the tooltip of a row, or a null text for the cell's own
    // text. Without a source a cell's tooltip is its text.
    using ToolTipSource = std::function<QString(int row)>;
    void SetToolTipSource(int col, ToolTipSource source);

    // The row that failed (-1 marks none): its first cell shows a warning
    // icon with `reason` as its tooltip, and both its cells have the reason
    // as their accessible description. A copy gives `copied` for its empty
    // cells, so that it never passes for a row without a failure.
    void SetFailedRow(int row, const QString& reason = {}, const QString& copied = {});
    int FailedRow() const { return m_failedRow; }
    const QString& FailedRowCopy() const { return m_failedCopy; }

    // While a batch is open, cell writes below the title row send no
    // dataChanged each; closing it sends one for the rows written. A scan
    // writes tens of thousands of cells.
    class WriteBatch
    {
    public:
        explicit WriteBatch(GridModel& model) : m_model(model) { m_model.BeginWrites(); }
        ~WriteBatch() { m_model.EndWrites(); }
        Q_DISABLE_COPY_MOVE(WriteBatch)

    private:
        GridModel& m_model;
    };

    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);
    int DefaultRowHeight() const { return m_defaultRowHeight; }

    // True while a height write has not yet reached the view.
    bool HeightsPending() const { return m_heightsPending; }
    // The view has taken the heights written so far.
    void HeightsApplied();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // Emitted by the first height write after the view was brought up to date.
    void rowHeightsPending();

private:
    void BeginWrites();
    void EndWrites();
    // Tells the view of a written cell below the title row, or notes it in
    // the open batch.
    void CellWritten(int row, int col);
    // Inline: a search or a scan checks tens of thousands of cells.
    void CheckCell(int row, int col) const
    {
        CheckRow(row);
        if (col < 0 || col >= m_cols)
            ColumnOutOfRange();
    }
    void CheckRow(int row) const
    {
        if (row < 0 || row >= m_rows)
            RowOutOfRange();
    }
    [[noreturn]] static void RowOutOfRange();
    [[noreturn]] static void ColumnOutOfRange();

    int m_rows = 0;
    int m_cols = 0;
    int m_defaultRowHeight = 0;
    std::vector<QString> m_cells;
    int m_toolTipCol = -1;
    ToolTipSource m_toolTipSource;
    int m_failedRow = -1;
    QString m_failedReason;
    QString m_failedCopy;
    std::vector<int> m_heights;
    bool m_heightsPending = false;
    int m_batchDepth = 0;
    // The grid rows written in the open batch; empty when first > last.
    int m_batchFirst = 0;
    int m_batchLast = -1;
};

inline QString GridModel::TextMatrix(int row, int col) const
{
    CheckCell(row, col);
    return m_cells[size_t(row) * size_t(m_cols) + size_t(col)];
}

inline int GridModel::RowHeight(int row) const
{
    CheckRow(row);
    return m_heights[size_t(row)];
}

inline void GridModel::SetRowHeight(int row, int twips)
{
    CheckRow(row);
    m_heights[size_t(row)] = std::max(twips, 0);
    if (!m_heightsPending) {
        m_heightsPending = true;
        Q_EMIT rowHeightsPending();
    }
}
