#pragma once

#include "gridmodel.h"

#include <QList>
#include <QStringList>
#include <QTableView>

class QAction;
class ShownRows;

#include <vector>

// The results table: a view over its own GridModel, with the operations the
// program uses, every size in twips. Row 0 is the fixed title row, shown as
// the horizontal header so that it stays in place when the table scrolls; no
// column is fixed and no cell can be edited. Its context menu copies the
// selection (Ctrl+C) or the whole table, as text and as an HTML table, and
// selects all (Ctrl+A).
class Grid final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Grid)

public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // The table's font, the classic small sans face. A window that takes it
    // before it makes its controls loads no other font.
    static QFont ClassicFont();

    int Rows() const { return m_model->Rows(); }
    void SetRows(int rows);

    int RowHeight(int row) const { return m_model->RowHeight(row); }
    // 0 hides the row; a positive height shows it at that height.
    void SetRowHeight(int row, int twips) { m_model->SetRowHeight(row, twips); }

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);

    QString TextMatrix(int row, int col) const { return m_model->TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, QString text);

    // The row that failed (-1: none): its first cell shows a warning mark,
    // with `reason` as its tooltip and accessible description; a copy gives
    // `copied` for its empty cells.
    void SetFailedRow(int row, const QString& reason = {}, const QString& copied = {})
    {
        m_model->SetFailedRow(row, reason, copied);
    }
    int FailedRow() const { return m_model->FailedRow(); }
    // Scrolls the failed row into view and makes its first cell the current
    // one, the selection unchanged: the cell the user, its tooltip and a
    // screen reader are to find. Nothing happens while no shown row failed.
    void GoToFailedRow();
    // Where the tooltips of a column come from (see GridModel).
    void SetToolTipSource(int col, GridModel::ToolTipSource source)
    {
        m_model->SetToolTipSource(col, std::move(source));
    }
    // Cell writes while it lives reach the view at once, when it goes.
    class WriteBatch
    {
    public:
        explicit WriteBatch(Grid& grid) : m_batch(*grid.m_model) {}
        Q_DISABLE_COPY_MOVE(WriteBatch)

    private:
        GridModel::WriteBatch m_batch;
    };

    // Brings the view up to date with the row heights written so far. Runs by
    // itself, queued, once the event that wrote them is done; callers that
    // measure may run it at once.
    void UpdateShownRows();

    // The selected cells, or every shown row with the titles first, as
    // tab-separated text, one line a row, that pastes into a spreadsheet;
    // an empty cell of the failed row gives what SetFailedRow says. The
    // empty rows that end the table after the failed row are left out: the
    // scan read none of them, and the failed row is the copy's last line.
    QString SelectionText() const;
    QString AllText() const;
    // The same cells as an HTML table, each cell marked as text, which the
    // copy offers beside the text (see HtmlTable).
    QString SelectionHtml() const;
    QString AllHtml() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EnableCopying();
    // A cell's text as the copy gives it.
    QString CopiedText(int row, int col) const;
    // The last grid row a copy gives: the empty rows that end the table
    // after the failed row are left out.
    int LastCopiedRow() const;
    QList<QStringList> SelectionCells() const;
    QList<QStringList> AllCells() const;
    void CopySelection() const;
    void CopyAll() const;
    void SizeRowSections();

    GridModel* m_model = nullptr;
    ShownRows* m_shown = nullptr;
    std::vector<QAction*> m_copyActions;
    std::vector<int> m_colWidths;
    bool m_settingColWidth = false;
    // Whether some shown rows have another height than the default.
    bool m_rowSizesDiffer = false;
};
