#pragma once

#include "gridmodel.h"

#include <QTableView>

#include <vector>

// The results table: a view over its own GridModel, with the operations the
// program uses, every size in twips. Row 0 is the fixed title row, shown as
// the horizontal header so that it stays in place when the table scrolls; no
// column is fixed and no cell can be edited. Its context menu copies the
// selection (Ctrl+C) or the whole table, and selects all (Ctrl+A).
class Grid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Grid)

public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    int Rows() const { return m_model->Rows(); }
    void SetRows(int rows);

    int RowHeight(int row) const { return m_model->RowHeight(row); }
    // 0 hides the row; a positive height shows it at that height.
    void SetRowHeight(int row, int twips) { m_model->SetRowHeight(row, twips); }

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);

    const QString& TextMatrix(int row, int col) const { return m_model->TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, QString text);

    GridModel* Contents() const { return m_model; }

    // Brings the view up to date with the row heights written so far. Runs by
    // itself, queued, once the event that wrote them is done; callers that
    // measure may run it at once.
    void ApplyRowHeights();

    // The selected cells, or every shown row with the titles first, as
    // tab-separated text, one line a row, that pastes into a spreadsheet.
    QString SelectionText() const;
    QString AllText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CopySelection() const;
    void CopyAll() const;
    void ApplyRowSizes();
    void LayOutNow();
    void PaintGridLines(const QRegion& region);

    GridModel* m_model = nullptr;
    std::vector<int> m_colWidths;
    bool m_settingColWidth = false;
    // Whether some shown rows have another height than the header's default.
    bool m_rowSizesDiffer = false;
};
