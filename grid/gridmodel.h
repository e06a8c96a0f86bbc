#pragma once

#include "headerdetails.h"

#include <QAbstractTableModel>
#include <QString>

#include <algorithm>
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
    // Written into the details column, the text replaces the row's details.
    void SetTextMatrix(int row, int col, QString text);

    // The column whose text and tooltip, in a row with details, are made from
    // them when asked for, by `text` and `toolTip`; a row without details
    // shows the text written, and that text as its tooltip. A scan of 32,766
    // files keeps 24 bytes a file rather than a string and a tooltip nobody
    // may look at.
    using DetailsText = QString (*)(const HeaderDetails& details);
    void SetDetailsColumn(int col, DetailsText text, DetailsText toolTip);
    // The row's details stand for its text in the details column from now on.
    void SetRowDetails(int row, const HeaderDetails& details);
    // The row at which a scan stopped: its name cell shows a warning icon and
    // `reason` as its tooltip. -1 marks none.
    void SetStoppedRow(int row, const QString& reason = {});
    int StoppedRow() const { return m_stoppedRow; }
    const QString& StoppedReason() const { return m_stoppedReason; }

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
    std::vector<HeaderDetails> m_details;
    int m_detailsCol = -1;
    DetailsText m_detailsText = nullptr;
    DetailsText m_detailsToolTip = nullptr;
    int m_stoppedRow = -1;
    QString m_stoppedReason;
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
    if (col == m_detailsCol && m_detailsText) {
        if (const HeaderDetails& details = m_details[size_t(row)]; details.Known())
            return m_detailsText(details);
    }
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
