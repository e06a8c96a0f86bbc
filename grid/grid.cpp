#include "grid.h"

#include "shownrows.h"

#include "focusdelegate.h"
#include "gridmodel.h"
#include "tablecell.h"
#include "twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int designRows = 2;
constexpr int designCols = 2;
// Room above and below the text of a cell, in pixels.
constexpr int cellPaddingPixels = 2;

} // namespace

QFont Grid::ClassicFont()
{
    // The classic face is a bitmap font on Windows and missing elsewhere.
    // Its sans stand-ins follow it, in this order: the first the system has
    // draws, the others fill in a glyph it lacks (€, Ÿ), never the serif face
    // a bare fallback may pick.
    static const QStringList faces{u"MS Sans Serif"_s, u"Microsoft Sans Serif"_s, u"Segoe UI"_s,
                                   u"DejaVu Sans"_s, u"Liberation Sans"_s};
    QFont font;
    font.setFamilies(faces);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    return font;
}

namespace {

int RowHeightForFont(const QFont& font)
{
    return Twips::FromPixels(QFontMetrics(font).height() + 2 * cellPaddingPixels);
}

} // namespace

Grid::Grid(QWidget* parent) : QTableView(parent)
{
    setFont(ClassicFont());
    horizontalHeader()->setFont(font());
    m_model = new GridModel(designRows, designCols, RowHeightForFont(font()), this);
    m_colWidths.assign(size_t(designCols),
                       Twips::FromPixels(horizontalHeader()->defaultSectionSize()));
    m_shown = new ShownRows(m_model, this);
    setModel(m_shown);
    setItemDelegate(new FocusDelegate(this));

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    QHeaderView* cols = horizontalHeader();
    cols->setHighlightSections(false);
    cols->setSectionsClickable(false);
    cols->setMinimumSectionSize(1);
    cols->setStretchLastSection(false);
    connect(cols, &QHeaderView::sectionResized, this, [this](int col, int, int pixels) {
        if (!m_settingColWidth && col >= 0 && size_t(col) < m_colWidths.size())
            m_colWidths[size_t(col)] = Twips::FromPixels(pixels);
    });

    // The menu of the table, with the usual shortcuts.
    auto* copy = new QAction(tr("&Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &Grid::CopySelection);
    auto* copyAll = new QAction(tr("Copy &all"), this);
    connect(copyAll, &QAction::triggered, this, &Grid::CopyAll);
    m_copyActions = {copy, copyAll};
    auto* selectAllRows = new QAction(tr("&Select all"), this);
    selectAllRows->setShortcut(QKeySequence::SelectAll);
    connect(selectAllRows, &QAction::triggered, this, &QAbstractItemView::selectAll);
    for (QAction* action : {copy, copyAll, selectAllRows}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // There is nothing to copy while the table holds no file's row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Grid::EnableCopying);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Grid::EnableCopying);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &Grid::EnableCopying);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &Grid::EnableCopying);
    EnableCopying();

    connect(m_model, &GridModel::rowHeightsPending, this, [this] {
        QMetaObject::invokeMethod(this, &Grid::UpdateShownRows, Qt::QueuedConnection);
    });
    SizeRowSections();
}

Grid::~Grid() = default;

void Grid::SetRows(int rows)
{
    if (rows == m_model->Rows())
        return;
    // Rows come and go in a view that has the heights written so far.
    UpdateShownRows();
    m_model->SetRows(rows);
    // Added rows take the header's default size, which need not be theirs.
    SizeRowSections();
    // Laid out now, the paint to come shows the scroll bar as it will stay;
    // left to the view's timer, the table is painted once without it at full
    // width, then again with it.
    executeDelayedItemsLayout();
}

int Grid::ColWidth(int col) const
{
    return m_colWidths.at(size_t(col));
}

void Grid::SetColWidth(int col, int twips)
{
    m_colWidths.at(size_t(col)) = std::max(twips, 0);
    m_settingColWidth = true;
    setColumnWidth(col, Twips::ToPixels(m_colWidths[size_t(col)]));
    m_settingColWidth = false;
}

void Grid::SetTextMatrix(int row, int col, QString text)
{
    m_model->SetTextMatrix(row, col, std::move(text));
}

void Grid::UpdateShownRows()
{
    if (!m_model->HeightsPending())
        return;
    m_model->HeightsApplied();
    // The filter keeps the current cell and the selection of the rows that
    // stay shown.
    m_shown->Refilter();
    SizeRowSections();
    executeDelayedItemsLayout();
}

void Grid::SizeRowSections()
{
    const int titleHeight = m_model->RowHeight(0);
    QHeaderView* cols = horizontalHeader();
    cols->setVisible(titleHeight > 0);
    const double ratio = devicePixelRatioF();
    const auto rowPixels = [ratio](int twips) {
        return Twips::WholeDevicePixels(Twips::ToPixels(twips), ratio);
    };
    cols->setFixedHeight(rowPixels(titleHeight));

    // Rows have the default height unless a filter gave them another: only
    // then do the rows need sections of their own.
    QHeaderView* rows = verticalHeader();
    const int defaultPixels = rowPixels(m_model->DefaultRowHeight());
    if (rows->defaultSectionSize() != defaultPixels)
        rows->setDefaultSectionSize(defaultPixels);
    const int shown = m_shown->rowCount();
    bool differ = false;
    for (int viewRow = 0; viewRow < shown && !differ; ++viewRow)
        differ = m_model->RowHeight(m_shown->GridRow(viewRow)) != m_model->DefaultRowHeight();
    const bool differed = std::exchange(m_rowSizesDiffer, differ);
    if (!differ && !differed)
        return;
    for (int viewRow = 0; viewRow < shown; ++viewRow) {
        const int pixels = rowPixels(m_model->RowHeight(m_shown->GridRow(viewRow)));
        if (rows->sectionSize(viewRow) != pixels)
            rows->resizeSection(viewRow, pixels);
    }
}

void Grid::EnableCopying()
{
    // Rows are written from the first on, its name first.
    const bool files = m_model->Rows() > 1 && !m_model->TextMatrix(1, 0).isEmpty();
    for (QAction* action : m_copyActions)
        action->setEnabled(files);
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        CopySelection();
        event->accept();
        return;
    }
    // Shift+F10 opens the context menu, as the Menu key does: the Windows
    // convention, which Qt keeps to the Menu key elsewhere.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect cell = visualRect(currentIndex());
        const QPoint at = cell.isValid() ? cell.center() : viewport()->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString Grid::CopiedText(int row, int col) const
{
    // The failed row's empty cells say so, never passing for a row whose
    // text is empty.
    QString text = m_model->TextMatrix(row, col);
    if (row == m_model->FailedRow() && text.isEmpty() && !m_model->FailedRowCopy().isEmpty())
        return m_model->FailedRowCopy();
    return text;
}

int Grid::LastCopiedRow() const
{
    const int failed = m_model->FailedRow();
    int last = m_model->Rows() - 1;
    const auto empty = [this](int row) {
        for (int col = 0; col < m_model->Cols(); ++col)
            if (!m_model->TextMatrix(row, col).isEmpty())
                return false;
        return true;
    };
    if (failed >= 1)
        while (last > failed && empty(last))
            --last;
    return last;
}

namespace {

// Cells as tab-separated text, one line a row.
QString TsvText(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype col = 0; col < row.size(); ++col) {
            if (col > 0)
                text += u'\t';
            text += TsvCell(row[col]);
        }
        text += u'\n';
    }
    return text;
}

// The copy: the tab-separated text for editors, and beside it the same
// cells as an HTML table, which spreadsheets paste with each cell a text.
QMimeData* CopyData(const QList<QStringList>& rows)
{
    auto* data = new QMimeData;
    data->setText(TsvText(rows));
    data->setHtml(HtmlTable(rows));
    return data;
}

} // namespace

QList<QStringList> Grid::SelectionCells() const
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    const int last = LastCopiedRow();
    cells.removeIf(
        [this, last](const QModelIndex& cell) { return m_shown->GridRow(cell.row()) > last; });
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QList<QStringList> rows;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i == 0 || cells[i].row() != cells[i - 1].row())
            rows.emplace_back();
        rows.back() << CopiedText(m_shown->GridRow(cells[i].row()), cells[i].column());
    }
    return rows;
}

QList<QStringList> Grid::AllCells() const
{
    QList<QStringList> rows;
    const auto addRow = [&rows, this](int gridRow) {
        QStringList& row = rows.emplace_back();
        for (int col = 0; col < m_model->Cols(); ++col)
            row << CopiedText(gridRow, col);
    };
    addRow(0);
    const int last = LastCopiedRow();
    for (int viewRow = 0; viewRow < m_shown->rowCount(); ++viewRow) {
        const int gridRow = m_shown->GridRow(viewRow);
        if (gridRow > last)
            break;
        addRow(gridRow);
    }
    return rows;
}

QString Grid::SelectionText() const
{
    return TsvText(SelectionCells());
}

QString Grid::AllText() const
{
    return TsvText(AllCells());
}

QString Grid::SelectionHtml() const
{
    return HtmlTable(SelectionCells());
}

QString Grid::AllHtml() const
{
    return HtmlTable(AllCells());
}

void Grid::GoToFailedRow()
{
    const int failed = m_model->FailedRow();
    if (failed < 1)
        return;
    UpdateShownRows();
    const QModelIndex cell = m_shown->mapFromSource(m_model->index(failed - 1, 0));
    if (!cell.isValid())
        return;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    scrollTo(cell);
}

void Grid::CopySelection() const
{
    if (!selectionModel()->hasSelection())
        return;
    // A selection of left-out rows alone leaves the clipboard as it was.
    if (const QList<QStringList> rows = SelectionCells(); !rows.isEmpty())
        QApplication::clipboard()->setMimeData(CopyData(rows));
}

void Grid::CopyAll() const
{
    QApplication::clipboard()->setMimeData(CopyData(AllCells()));
}
