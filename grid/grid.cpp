#include "grid.h"

#include "bandedscrollbar.h"
#include "celldelegate.h"
#include "gridmodel.h"
#include "twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int designRows = 2;
constexpr int designCols = 2;
// Room above and below the text of a cell, in pixels.
constexpr int cellPaddingPixels = 2;

QFont GridFont()
{
    // Where the classic font is missing, the system's sans serif stands in.
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    return font;
}

int RowHeightForFont(const QFont& font)
{
    return Twips::FromPixels(QFontMetrics(font).height() + 2 * cellPaddingPixels);
}

} // namespace

Grid::Grid(QWidget* parent) : QTableView(parent)
{
    setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this));
    setFont(GridFont());
    horizontalHeader()->setFont(font());
    m_model = new GridModel(designRows, designCols, RowHeightForFont(font()), this);
    m_colWidths.assign(size_t(designCols),
                       Twips::FromPixels(horizontalHeader()->defaultSectionSize()));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The view keeps a pixel for each line but draws none: paintEvent()
    // draws them after the cells, solid, as the view would.
    setGridStyle(Qt::NoPen);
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
    auto* copy = new QAction(tr("Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &Grid::CopySelection);
    auto* copyAll = new QAction(tr("Copy all"), this);
    connect(copyAll, &QAction::triggered, this, &Grid::CopyAll);
    auto* selectAllRows = new QAction(tr("Select all"), this);
    selectAllRows->setShortcut(QKeySequence::SelectAll);
    connect(selectAllRows, &QAction::triggered, this, &QAbstractItemView::selectAll);
    for (QAction* action : {copy, copyAll, selectAllRows}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(m_model, &GridModel::rowHeightsPending, this, [this] {
        QMetaObject::invokeMethod(this, &Grid::ApplyRowHeights, Qt::QueuedConnection);
    });
    ApplyRowSizes();
}

Grid::~Grid() = default;

void Grid::SetRows(int rows)
{
    if (rows == m_model->Rows())
        return;
    m_model->SetRows(rows);
    // Added rows take the header's default size, which need not be theirs.
    ApplyRowSizes();
    LayOutNow();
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

void Grid::ApplyRowHeights()
{
    if (!m_model->HeightsPending())
        return;
    // A reset drops the current cell; keep it when its row is still shown.
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? m_model->GridRow(current.row()) : -1;
    const int currentCol = current.column();
    const bool reset = m_model->ApplyRowHeights();
    ApplyRowSizes();
    LayOutNow();
    if (reset && currentRow > 0) {
        const int viewRow = m_model->ViewRow(currentRow);
        if (viewRow >= 0)
            selectionModel()->setCurrentIndex(m_model->index(viewRow, currentCol),
                                              QItemSelectionModel::NoUpdate);
    }
}

void Grid::LayOutNow()
{
    // Left to the view, the layout waits for a timer that fires after the
    // next paint, the scroll bar is shown or hidden by a queued call after
    // that, and a scroll bar just shown asks for its paint later still: the
    // table would be painted without its scroll bar, then again with it.
    // Done now, the paint to come is the only one.
    executeDelayedItemsLayout();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void Grid::ApplyRowSizes()
{
    const int titleHeight = m_model->RowHeight(0);
    QHeaderView* cols = horizontalHeader();
    cols->setVisible(titleHeight > 0);
    const double ratio = devicePixelRatioF();
    const auto rowPixels = [ratio](int twips) {
        return Twips::WholeDevicePixels(Twips::ToPixels(twips), ratio);
    };
    cols->setFixedHeight(rowPixels(titleHeight));

    // The most common height of the shown rows becomes the header's default,
    // so that only rows of another height need a section of their own: each
    // resizeSection() is linear in the number of rows. Rows of one height
    // come in runs, and are counted a run at a time.
    const int shown = m_model->rowCount();
    std::map<int, int> counts;
    for (int viewRow = 0; viewRow < shown;) {
        const int height = m_model->RowHeight(m_model->GridRow(viewRow));
        const int runStart = viewRow;
        while (++viewRow < shown && m_model->RowHeight(m_model->GridRow(viewRow)) == height) {
        }
        counts[height] += viewRow - runStart;
    }
    const int common =
        counts.empty()
            ? m_model->DefaultRowHeight()
            : std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
              })->first;
    QHeaderView* rows = verticalHeader();
    const int commonPixels = rowPixels(common);
    if (rows->defaultSectionSize() != commonPixels)
        rows->setDefaultSectionSize(commonPixels);
    const bool sizesDiffered = m_rowSizesDiffer;
    m_rowSizesDiffer = counts.size() > 1;
    if (!m_rowSizesDiffer && !sizesDiffered)
        return;
    for (int viewRow = 0; viewRow < shown; ++viewRow) {
        const int pixels = rowPixels(m_model->RowHeight(m_model->GridRow(viewRow)));
        if (rows->sectionSize(viewRow) != pixels)
            rows->resizeSection(viewRow, pixels);
    }
}

void Grid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (showGrid())
        PaintGridLines(event->region());
}

// The lines where the view draws them: for each rectangle of the region, one
// under each shown row and one at the end of each shown column, each the
// width or height of that rectangle (cut off after the last row and column),
// and the style's left and top lines where it asks for them. The view draws
// each with a one-pixel pen, which sets one pixel at a time; a filled
// rectangle sets the same pixels at a fraction of the cost, wherever a
// logical pixel is a whole number of device pixels (1 or 2) and the colour is
// opaque. Elsewhere the lines are drawn as the view draws them. The table has
// no spans and no alternating rows, whose lines the view places otherwise.
void Grid::PaintGridLines(const QRegion& region)
{
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* cols = horizontalHeader();
    if (cols->count() == 0 || rows->count() == 0 || !itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const double ratio = viewport()->devicePixelRatioF();
    const bool fill = (ratio == 1.0 || ratio == 2.0) && color.alpha() == 255;
    const bool rightToLeft = isRightToLeft();
    const int lastX = cols->length() - cols->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    const bool leftTopLines =
        style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);

    QPainter painter(viewport());
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    const auto line = [&painter, &color, fill](int x1, int y1, int x2, int y2) {
        if (fill && (x1 != x2 || y1 != y2))
            painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), color);
        else
            painter.drawLine(QLineF(x1, y1, x2, y2).translated(0.5, 0.5));
    };
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), lastY));
        if (rightToLeft)
            area.setLeft(std::max(area.left(), viewport()->width() - lastX));
        else
            area.setRight(std::min(area.right(), lastX));
        if (!area.isValid())
            continue;
        int left = cols->visualIndexAt(area.left());
        int right = cols->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = cols->count() - 1;
        int bottom = rows->visualIndexAt(area.bottom());
        if (bottom == -1)
            bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(area.top());
        if (top == -1 || top > bottom)
            continue;
        while (rows->isSectionHidden(rows->logicalIndex(bottom)))
            --bottom;

        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            line(area.left(), y, area.right(), y);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int col = cols->logicalIndex(visual);
            if (cols->isSectionHidden(col))
                continue;
            int x = columnViewportPosition(col);
            if (!rightToLeft)
                x += columnWidth(col) - 1;
            line(x, area.top(), x, area.bottom());
        }
        if (!leftTopLines)
            continue;
        // These the view draws from whole pixels, not from their centres.
        if (cols->isHidden()) {
            const int row = rows->logicalIndex(top);
            if (!rows->isSectionHidden(row)) {
                const int y = rowViewportPosition(row);
                if (y == area.top())
                    painter.drawLine(area.left(), y, area.right(), y);
            }
        }
        if (rows->isHidden()) {
            const int col = cols->logicalIndex(left);
            if (!cols->isSectionHidden(col)) {
                int x = columnViewportPosition(col);
                if (rightToLeft)
                    x += columnWidth(left) - 1;
                if (x == (rightToLeft ? area.right() : area.left()))
                    painter.drawLine(x, area.top(), x, area.bottom());
            }
        }
    }
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

namespace {

// A cell as a spreadsheet reads tab-separated text: quoted, with its quotes
// doubled, when it holds a tab, a line break or a quote.
QString TsvCell(const QString& text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') &&
        !text.contains(u'"'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

QString Grid::SelectionText() const
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += cells[i].row() != cells[i - 1].row() ? u'\n' : u'\t';
        text += TsvCell(cells[i].data().toString());
    }
    return cells.isEmpty() ? text : text + u'\n';
}

QString Grid::AllText() const
{
    QString text;
    const auto addRow = [&text, this](int gridRow) {
        for (int col = 0; col < m_model->Cols(); ++col) {
            if (col > 0)
                text += u'\t';
            text += TsvCell(m_model->TextMatrix(gridRow, col));
        }
        text += u'\n';
    };
    addRow(0);
    for (int viewRow = 0; viewRow < m_model->rowCount(); ++viewRow)
        addRow(m_model->GridRow(viewRow));
    return text;
}

void Grid::CopySelection() const
{
    if (selectionModel()->hasSelection())
        QApplication::clipboard()->setText(SelectionText());
}

void Grid::CopyAll() const
{
    QApplication::clipboard()->setText(AllText());
}
