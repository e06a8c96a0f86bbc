#include "celldelegate.h"
#include "grid.h"
#include "gridmodel.h"
#include "imagecompare.h"
#include "rowfilter.h"
#include "twips.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class GridTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void designState();
    void setRowsKeepsAndAdds();
    void rowHeightsReachTheViewOnce();
    void rowsAddedAndRemovedWhileSomeAreHidden();
    void currentCellKeptAcrossAFilter();
    void titleRowIsTheHeader();
    void columnWidthsInTwips();
    void copiesSelectionAsTabSeparatedText();
    void copiesAllShownRowsQuotedAsASpreadsheetReadsThem();
    void focusedCellIsFramed();
    void rowsChangedPaintTheTableOnce();
    void cellsLookAsTheStyleDrawsThem_data();
    void cellsLookAsTheStyleDrawsThem();
    void gridLinesLookAsTheViewDrawsThem_data();
    void gridLinesLookAsTheViewDrawsThem();
    void plainCellLeavesThePainterAsItFoundIt_data();
    void plainCellLeavesThePainterAsItFoundIt();
    void wholeDevicePixels_data();
    void wholeDevicePixels();
    void rowsCoverWholeDevicePixels();
    void twipsConversion_data();
    void twipsConversion();
    void filter_data();
    void filter();
    void filterOnTitleRowOnly();
    void filterUpperCasesEveryCharacterAsQtDoes();

private:
    QStringList ShownColumn(int col) const;
    // A row's height on this screen, in logical pixels.
    int RowPixels(int twips) const
    {
        return Twips::WholeDevicePixels(Twips::ToPixels(twips), m_grid->devicePixelRatioF());
    }
    Grid* m_grid = nullptr;
    QAbstractItemModelTester* m_tester = nullptr;
};

void GridTest::init()
{
    m_grid = new Grid;
    m_tester = new QAbstractItemModelTester(m_grid->Contents(), m_grid);
    m_grid->resize(300, 400);
}

void GridTest::cleanup()
{
    delete m_grid;
    m_grid = nullptr;
}

QStringList GridTest::ShownColumn(int col) const
{
    QStringList texts;
    const QAbstractItemModel* model = m_grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, col).data().toString();
    return texts;
}

void GridTest::designState()
{
    QCOMPARE(m_grid->Rows(), 2);
    QCOMPARE(m_grid->model()->columnCount(), 2);
    QCOMPARE(m_grid->model()->rowCount(), 1);
    QCOMPARE(m_grid->TextMatrix(0, 0), QString());
    QCOMPARE(m_grid->TextMatrix(1, 1), QString());
    // The default height is what the font needs, near 240 twips at 96 DPI.
    const int height = m_grid->RowHeight(0);
    QCOMPARE(m_grid->RowHeight(1), height);
    QVERIFY2(height >= Twips::FromPixels(QFontMetrics(m_grid->font()).height()),
             qPrintable(QString::number(height)));
    QVERIFY2(height <= 400, qPrintable(QString::number(height)));
    QVERIFY(!(m_grid->model()->flags(m_grid->model()->index(0, 0)) & Qt::ItemIsEditable));
}

void GridTest::setRowsKeepsAndAdds()
{
    m_grid->SetRows(4);
    m_grid->SetTextMatrix(1, 0, u"one"_s);
    m_grid->SetTextMatrix(3, 1, u"three"_s);
    m_grid->SetRowHeight(2, 600);
    m_grid->SetRows(3);
    QCOMPARE(m_grid->Rows(), 3);
    QCOMPARE(m_grid->TextMatrix(1, 0), u"one"_s);
    QCOMPARE(m_grid->RowHeight(2), 600);
    m_grid->SetRows(5);
    QCOMPARE(m_grid->TextMatrix(3, 1), QString());
    QCOMPARE(m_grid->RowHeight(4), m_grid->RowHeight(0));
    QCOMPARE(m_grid->model()->rowCount(), 4);
    m_grid->SetRows(1);
    QCOMPARE(m_grid->model()->rowCount(), 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_grid->SetRows(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_grid->TextMatrix(1, 0));
}

void GridTest::rowHeightsReachTheViewOnce()
{
    m_grid->SetRows(6);
    for (int row = 1; row < 6; ++row)
        m_grid->SetTextMatrix(row, 0, QString::number(row));
    QSignalSpy resets(m_grid->model(), &QAbstractItemModel::modelReset);

    m_grid->SetRowHeight(2, 0);
    m_grid->SetRowHeight(4, 0);
    // Plain stores until the view is brought up to date.
    QCOMPARE(m_grid->RowHeight(2), 0);
    QCOMPARE(m_grid->model()->rowCount(), 5);
    QCOMPARE(resets.count(), 0);

    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"5"_s}));

    // A text written to a hidden row is kept and shows when the row does.
    m_grid->SetTextMatrix(4, 0, u"four"_s);
    m_grid->SetRowHeight(4, 480);
    m_grid->ApplyRowHeights();
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"four"_s, u"5"_s}));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(2), RowPixels(480));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(1), RowPixels(m_grid->RowHeight(0)));

    // Rows added after every row got another height keep the default one.
    for (int row = 1; row < 6; ++row)
        m_grid->SetRowHeight(row, 480);
    m_grid->ApplyRowHeights();
    m_grid->SetRows(8);
    QCOMPARE(m_grid->verticalHeader()->sectionSize(4), RowPixels(480));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(6), RowPixels(m_grid->RowHeight(7)));
    m_grid->SetRows(6);
    for (int row = 1; row < 6; ++row)
        m_grid->SetRowHeight(row, m_grid->RowHeight(0));
    m_grid->ApplyRowHeights();

    // Writing the heights they already have changes nothing in the view.
    resets.clear();
    m_grid->SetRowHeight(1, m_grid->RowHeight(1));
    m_grid->ApplyRowHeights();
    QCOMPARE(resets.count(), 0);
}

// The model tester watches every insert and remove: the view's rows must be
// the shown grid rows, in order, after each change of Rows.
void GridTest::rowsAddedAndRemovedWhileSomeAreHidden()
{
    m_grid->SetRows(6);
    for (int row = 1; row < 6; ++row)
        m_grid->SetTextMatrix(row, 0, QString::number(row));
    m_grid->SetRowHeight(2, 0);
    m_grid->SetRowHeight(4, 0);
    m_grid->ApplyRowHeights();
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"5"_s}));

    m_grid->SetRows(8);
    m_grid->SetTextMatrix(7, 0, u"7"_s);
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"5"_s, QString(), u"7"_s}));
    QCOMPARE(m_grid->RowHeight(2), 0);

    // Removing rows, a hidden one among them, then all but the title row.
    m_grid->SetRows(4);
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s}));
    m_grid->SetRows(3);
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s}));
    m_grid->SetRows(1);
    QCOMPARE(m_grid->model()->rowCount(), 0);
    m_grid->SetRows(3);
    QCOMPARE(ShownColumn(0), (QStringList{QString(), QString()}));

    // A height written but not yet applied when rows are added.
    m_grid->SetTextMatrix(2, 0, u"two"_s);
    m_grid->SetRowHeight(1, 0);
    m_grid->SetRows(4);
    QCOMPARE(ShownColumn(0), (QStringList{u"two"_s, QString()}));
}

void GridTest::currentCellKeptAcrossAFilter()
{
    m_grid->SetRows(6);
    for (int row = 1; row < 6; ++row)
        m_grid->SetTextMatrix(row, 1, u"text %1"_s.arg(row));
    m_grid->setCurrentIndex(m_grid->model()->index(3, 1)); // grid row 4
    m_grid->SetRowHeight(2, 0);
    m_grid->ApplyRowHeights();
    QCOMPARE(m_grid->currentIndex().data().toString(), u"text 4"_s);
    QCOMPARE(m_grid->currentIndex().column(), 1);
    m_grid->SetRowHeight(2, m_grid->RowHeight(0));
    m_grid->ApplyRowHeights();
    QCOMPARE(m_grid->currentIndex().data().toString(), u"text 4"_s);
}

void GridTest::titleRowIsTheHeader()
{
    QSignalSpy headerChanges(m_grid->model(), &QAbstractItemModel::headerDataChanged);
    m_grid->SetTextMatrix(0, 1, u"Title"_s);
    QCOMPARE(headerChanges.count(), 1);
    QCOMPARE(m_grid->model()->headerData(1, Qt::Horizontal).toString(), u"Title"_s);
    m_grid->show();
    m_grid->SetRowHeight(0, 0);
    m_grid->ApplyRowHeights();
    QVERIFY(m_grid->horizontalHeader()->isHidden());
    m_grid->SetRowHeight(0, 300);
    m_grid->ApplyRowHeights();
    QVERIFY(!m_grid->horizontalHeader()->isHidden());
    QCOMPARE(m_grid->horizontalHeader()->height(), RowPixels(300));
}

void GridTest::columnWidthsInTwips()
{
    m_grid->SetColWidth(0, 2000);
    m_grid->SetColWidth(1, 750);
    QCOMPARE(m_grid->ColWidth(0), 2000);
    QCOMPARE(m_grid->columnWidth(0), Twips::ToPixels(2000));
    QCOMPARE(m_grid->columnWidth(1), 50);
    // A user who drags a column's edge changes its width too.
    m_grid->horizontalHeader()->resizeSection(1, 80);
    QCOMPARE(m_grid->ColWidth(1), Twips::FromPixels(80));
    QCOMPARE(m_grid->ColWidth(0), 2000);
}

void GridTest::copiesSelectionAsTabSeparatedText()
{
    m_grid->SetRows(4);
    const QStringList names{u"a.3dz"_s, u"b.3dz"_s, u"c.3dz"_s};
    for (int row = 1; row < 4; ++row) {
        m_grid->SetTextMatrix(row, 0, names[row - 1]);
        m_grid->SetTextMatrix(row, 1, u"T%1"_s.arg(row));
    }
    m_grid->show();
    m_grid->selectionModel()->select(
        QItemSelection(m_grid->model()->index(1, 0), m_grid->model()->index(2, 1)),
        QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->clear();
    QTest::keySequence(m_grid, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), u"b.3dz\tT2\nc.3dz\tT3\n"_s);
}

void GridTest::copiesAllShownRowsQuotedAsASpreadsheetReadsThem()
{
    m_grid->SetRows(4);
    m_grid->SetTextMatrix(0, 0, u"name"_s);
    m_grid->SetTextMatrix(0, 1, u"text"_s);
    m_grid->SetTextMatrix(1, 0, u"tab\there"_s);
    m_grid->SetTextMatrix(1, 1, u"say \"hi\""_s);
    m_grid->SetTextMatrix(2, 0, u"hidden"_s);
    m_grid->SetTextMatrix(3, 0, u"line\nbreak"_s);
    m_grid->SetTextMatrix(3, 1, u"plain"_s);
    m_grid->SetRowHeight(2, 0);
    m_grid->ApplyRowHeights();
    QCOMPARE(m_grid->AllText(), u"name\ttext\n"
                                u"\"tab\there\"\t\"say \"\"hi\"\"\"\n"
                                u"\"line\nbreak\"\tplain\n"_s);

    // The menu's actions, and Ctrl+A through them.
    QStringList menu;
    for (const QAction* action : m_grid->actions())
        menu << action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(menu, (QStringList{u"Copy|Ctrl+C"_s, u"Copy all|"_s, u"Select all|Ctrl+A"_s}));
    QCOMPARE(m_grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    m_grid->show();
    m_grid->setFocus();
    QTest::keySequence(m_grid, QKeySequence::SelectAll);
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 4);
    QApplication::clipboard()->clear();
    m_grid->actions().at(1)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), m_grid->AllText());
    QTest::keySequence(m_grid, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(),
             u"\"tab\there\"\t\"say \"\"hi\"\"\"\n\"line\nbreak\"\tplain\n"_s);
}

// The cell with the keyboard focus gets a frame in the highlight colour,
// whatever the style draws for it.
void GridTest::focusedCellIsFramed()
{
    m_grid->SetTextMatrix(1, 0, u"a.3dz"_s);
    const QModelIndex cell = m_grid->model()->index(0, 0);
    const auto paint = [&](QStyle::State state) {
        QImage image(100, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(m_grid);
        option.rect = image.rect();
        option.state = QStyle::State_Enabled | state;
        m_grid->itemDelegate()->paint(&painter, option, cell);
        painter.end();
        return image.pixelColor(1, 10);
    };
    const QColor highlight = m_grid->palette().color(QPalette::Active, QPalette::Highlight);
    QCOMPARE(paint(QStyle::State_HasFocus), highlight);
    QVERIFY(paint(QStyle::State_None) != highlight);
}

// Watches the paints of a table's cells and of its vertical scroll bar, and
// tells for each paint of the cells whether the scroll bar was shown.
class PaintWatch final : public QObject
{
    Q_OBJECT

public:
    explicit PaintWatch(QAbstractScrollArea& area) : m_area(area)
    {
        area.viewport()->installEventFilter(this);
        area.verticalScrollBar()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_area.viewport())
            cells << m_area.verticalScrollBar()->isVisible();
        else
            ++scrollBarPaints;
        return false;
    }
    QList<bool> cells;
    int scrollBarPaints = 0;

private:
    const QAbstractScrollArea& m_area;
};

// Rows that come or go change the scroll bar; the table must then be painted
// once, with the scroll bar as it will stay, not first without it.
void GridTest::rowsChangedPaintTheTableOnce()
{
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
    const auto settle = [] {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    };
    settle();
    PaintWatch watch(*m_grid);

    // In the window, the click that starts a scan has already asked for a
    // paint, which comes before the view's own queued work.
    m_grid->update();
    {
        const GridModel::WriteBatch batch(*m_grid->Contents());
        m_grid->SetRows(201);
        for (int row = 1; row < 201; ++row)
            m_grid->SetTextMatrix(row, 0, QString::number(row));
    }
    settle();
    QCOMPARE(watch.cells, QList<bool>{true});
    QCOMPARE(watch.scrollBarPaints, 1);

    watch.cells.clear();
    m_grid->update();
    for (int row = 4; row < 201; ++row)
        m_grid->SetRowHeight(row, 0);
    settle();
    QCOMPARE(watch.cells, QList<bool>{false});
}

// The table's own cell delegate, counting the cells it draws the plain way.
class CountingCells final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (m_cells.PaintPlainly(painter, option, index))
            ++plain;
        else
            m_cells.FocusDelegate::paint(painter, option, index);
    }
    mutable int plain = 0;

private:
    CellDelegate m_cells;
};

void GridTest::cellsLookAsTheStyleDrawsThem_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("rowTwips");
    QTest::addColumn<QString>("style");

    for (const QString& style : {u"fusion"_s, u"windows"_s}) {
        const auto row = [&style](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, qPrintable(style));
        };
        row("plain") << false << true << true << Qt::LeftToRight << 0 << style;
        row("selected") << true << true << true << Qt::LeftToRight << 0 << style;
        row("selected, window not active")
            << true << true << false << Qt::LeftToRight << 0 << style;
        row("disabled") << true << false << true << Qt::LeftToRight << 0 << style;
        row("right to left") << true << true << true << Qt::RightToLeft << 0 << style;
        row("rows lower than the text") << true << true << true << Qt::LeftToRight << 120 << style;
        row("rows of two lines") << false << true << true << Qt::LeftToRight << 600 << style;
    }
}

// The plain way of drawing a cell must give the very pixels of the style's
// way: texts that fit, that are elided, right-to-left or with marks above
// the line, selected or not, with the focus on one cell and the warning icon
// on another.
void GridTest::cellsLookAsTheStyleDrawsThem()
{
    QFETCH(bool, selected);
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, rowTwips);
    QFETCH(QString, style);

    std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
    if (!theStyle)
        QSKIP(qPrintable(u"no style "_s + style));
    m_grid->setStyle(theStyle.get());
    const QStringList texts = {
        u"h00001.3dz"_s,
        u"N00001EVxx"_s,
        u"a_name_far_too_long_for_its_column_to_show_whole.3dz"_s,
        u"\u05E9\u05DC\u05D5\u05DD.3dz"_s,
        u"Z\u0337\u0322\u031B\u0346a\u0335\u0327\u0349\u0308\u0308\u0308.3dz"_s,
        u"  spaced  "_s,
        QString(),
        u"x"_s,
    };
    m_grid->SetRows(int(texts.size()) + 1);
    for (int row = 1; row <= texts.size(); ++row) {
        m_grid->SetTextMatrix(row, 0, texts[row - 1]);
        m_grid->SetTextMatrix(row, 1, texts[texts.size() - row]);
        if (rowTwips > 0)
            m_grid->SetRowHeight(row, rowTwips);
    }
    m_grid->ApplyRowHeights();
    m_grid->Contents()->SetStoppedRow(2, u"stopped here"_s);
    m_grid->setLayoutDirection(direction);
    m_grid->setEnabled(enabled);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
    QWidget other;
    if (active) {
        m_grid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_grid));
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_grid->model()->index(3, 1));
    if (selected)
        m_grid->selectionModel()->select(
            QItemSelection(m_grid->model()->index(0, 0), m_grid->model()->index(5, 1)),
            QItemSelectionModel::ClearAndSelect);

    CountingCells counting;
    m_grid->setItemDelegate(&counting);
    const QImage plain = m_grid->grab().toImage();
    FocusDelegate styled;
    m_grid->setItemDelegate(&styled);
    const QImage byStyle = m_grid->grab().toImage();
    m_grid->setItemDelegate(nullptr);
    m_grid->setStyle(nullptr);

    // Most cells fit and take the plain way; the test is void if none did.
    QVERIFY2(counting.plain > 0, "no cell was drawn the plain way");
    const QString where =
        SavedDifference(plain, byStyle, u"orvanel-cells"_s, u"plain.png"_s, u"style.png"_s);
    QVERIFY2(where.isEmpty(), qPrintable(u"the cells differ from the style's; "_s + where));
}

void GridTest::gridLinesLookAsTheViewDrawsThem_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("narrowColumns");
    QTest::addColumn<bool>("hiddenRowAndColumn");
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<QRect>("part");

    constexpr auto ltr = Qt::LeftToRight;
    constexpr auto rtl = Qt::RightToLeft;
    for (const QString& style : {u"fusion"_s, u"windows"_s}) {
        const auto row = [&style](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, qPrintable(style));
        };
        const QRect whole;
        row("plain") << style << ltr << 60 << false << false << false << whole;
        row("right to left") << style << rtl << 60 << false << false << false << whole;
        row("columns narrower than the table") << style << ltr << 60 << true << false << false
                                               << whole;
        row("columns narrower, right to left") << style << rtl << 60 << true << false << false
                                               << whole;
        row("fewer rows than the table shows") << style << ltr << 7 << true << false << false
                                               << whole;
        row("a hidden row and column") << style << ltr << 60 << false << true << false << whole;
        row("scrolled both ways") << style << ltr << 60 << false << false << true << whole;
        row("scrolled, right to left") << style << rtl << 60 << false << true << true << whole;
        row("part of the table") << style << ltr << 60 << false << false << true
                                 << QRect(37, 41, 150, 97);
        row("part, right to left") << style << rtl << 60 << true << false << false
                                   << QRect(130, 5, 120, 30);
    }
}

// The table draws its own grid lines; they must be the very pixels a plain
// QTableView draws, on any screen (run again at 1.5 and 2 device pixels to
// one by tst_grid_scaled).
void GridTest::gridLinesLookAsTheViewDrawsThem()
{
    QFETCH(QString, style);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, rows);
    QFETCH(bool, narrowColumns);
    QFETCH(bool, hiddenRowAndColumn);
    QFETCH(bool, scrolled);
    QFETCH(QRect, part);

    std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
    if (!theStyle)
        QSKIP(qPrintable(u"no style "_s + style));
    // One window, so that both are as active as each other.
    QWidget window;
    window.setStyle(theStyle.get());
    Grid grid(&window);
    grid.setStyle(theStyle.get());
    grid.SetRows(rows);
    for (int row = 1; row < rows; ++row) {
        grid.SetTextMatrix(row, 0, u"h%1.3dz"_s.arg(row, 5, 10, QChar(u'0')));
        grid.SetTextMatrix(row, 1, u"N%1EVxx"_s.arg(row));
    }
    grid.SetRowHeight(4, 600);
    grid.SetRowHeight(6, 120);
    grid.SetColWidth(0, narrowColumns ? 900 : 3000);
    grid.SetColWidth(1, narrowColumns ? 700 : 2500);
    grid.ApplyRowHeights();
    grid.setLayoutDirection(direction);
    grid.setGeometry(0, 0, 260, 300);

    QTableView view(&window);
    view.setStyle(theStyle.get());
    view.setFont(grid.font());
    view.horizontalHeader()->setFont(grid.horizontalHeader()->font());
    view.setModel(grid.model());
    view.setItemDelegate(new CellDelegate(&view));
    view.setWordWrap(false);
    view.setLayoutDirection(direction);
    view.verticalHeader()->hide();
    for (QHeaderView* header : {view.verticalHeader(), view.horizontalHeader()})
        header->setMinimumSectionSize(1);
    view.horizontalHeader()->setFixedHeight(grid.horizontalHeader()->height());
    view.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        view.setRowHeight(row, grid.rowHeight(row));
    for (int col = 0; col < grid.model()->columnCount(); ++col)
        view.setColumnWidth(col, grid.columnWidth(col));
    if (hiddenRowAndColumn) {
        for (QTableView* table : {static_cast<QTableView*>(&grid), &view}) {
            table->setRowHidden(2, true);
            table->setRowHidden(rows - 2, true);
            table->setColumnHidden(0, true);
        }
    }
    view.setGeometry(270, 0, 260, 300);
    window.resize(540, 310);
    // Neither takes the focus, which would frame a current cell in one.
    grid.setFocusPolicy(Qt::NoFocus);
    view.setFocusPolicy(Qt::NoFocus);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    if (scrolled) {
        for (QTableView* table : {static_cast<QTableView*>(&grid), &view}) {
            table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
            table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        }
    }
    QCOMPARE(grid.viewport()->size(), view.viewport()->size());
    QCOMPARE(grid.verticalScrollBar()->value(), view.verticalScrollBar()->value());
    QCOMPARE(grid.horizontalScrollBar()->value(), view.horizontalScrollBar()->value());
    if (scrolled)
        QVERIFY(grid.verticalScrollBar()->value() > 0);

    const QRect area = part.isNull() ? grid.viewport()->rect() : part;
    const QImage ours = grid.viewport()->grab(area).toImage();
    const QImage theirs = view.viewport()->grab(area).toImage();
    const QString where =
        SavedDifference(ours, theirs, u"orvanel-grid-lines"_s, u"table.png"_s, u"view.png"_s);
    QVERIFY2(where.isEmpty(), qPrintable(u"the grid lines differ from the view's; "_s + where));
    // Void if the view drew no line where the test looks.
    const QColor line = QColor::fromRgba(static_cast<QRgb>(
        theStyle->styleHint(QStyle::SH_Table_GridLineColor, nullptr, &view)));
    bool seen = false;
    for (int y = 0; y < theirs.height() && !seen; ++y)
        for (int x = 0; x < theirs.width() && !seen; ++x)
            seen = theirs.pixelColor(x, y).rgb() == line.rgb();
    QVERIFY2(seen, "no grid line in the compared part");
}

void GridTest::plainCellLeavesThePainterAsItFoundIt_data()
{
    QTest::addColumn<bool>("clipped");
    QTest::newRow("painter that clips nothing, as the table's") << false;
    QTest::newRow("painter with a clip of its own") << true;
}

// What the painter draws after a cell is neither clipped to that cell nor
// in the cell's colour.
void GridTest::plainCellLeavesThePainterAsItFoundIt()
{
    QFETCH(bool, clipped);
    GridModel model(2, 1, 240);
    model.SetTextMatrix(1, 0, u"h00001.3dz"_s);
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRect clip(0, 0, 190, 40);
    if (clipped)
        painter.setClipRect(clip);
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 150, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    const CellDelegate cells;
    if (!cells.PaintPlainly(&painter, option, model.index(0, 0)))
        QSKIP("this style draws every cell its own way");

    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.hasClipping(), clipped);
    if (clipped)
        QCOMPARE(painter.clipBoundingRect(), QRectF(clip));
    painter.drawLine(0, 30, 199, 30);
    painter.end();
    QCOMPARE(image.pixelColor(170, 30), QColor(Qt::red));
    QCOMPARE(image.pixelColor(195, 30), clipped ? QColor(Qt::white) : QColor(Qt::red));
}

void GridTest::wholeDevicePixels_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("whole");
    QTest::newRow("ratio 1 keeps 17") << 17 << 1.0 << 17;
    QTest::newRow("ratio 2 keeps 17") << 17 << 2.0 << 17;
    QTest::newRow("ratio 1.5 makes 17 even") << 17 << 1.5 << 18;
    QTest::newRow("ratio 1.5 keeps 18") << 18 << 1.5 << 18;
    QTest::newRow("ratio 1.25 takes a multiple of 4") << 17 << 1.25 << 20;
}

void GridTest::wholeDevicePixels()
{
    QFETCH(int, pixels);
    QFETCH(double, ratio);
    QFETCH(int, whole);
    QCOMPARE(Twips::WholeDevicePixels(pixels, ratio), whole);
}

// Run again at a scale factor of 1.5 (tst_grid_scaled): each row, the title
// row too, covers whole device pixels.
void GridTest::rowsCoverWholeDevicePixels()
{
    m_grid->SetRows(6);
    m_grid->SetRowHeight(3, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
    m_grid->ApplyRowHeights();
    const double ratio = m_grid->devicePixelRatioF();
    const auto whole = [ratio](int pixels) {
        const double device = pixels * ratio;
        return qAbs(device - qRound(device)) < 1e-6;
    };
    QVERIFY2(whole(m_grid->horizontalHeader()->height()),
             qPrintable(QString::number(m_grid->horizontalHeader()->height())));
    for (int row = 0; row < m_grid->model()->rowCount(); ++row) {
        const int pixels = m_grid->verticalHeader()->sectionSize(row);
        QVERIFY2(whole(pixels), qPrintable(u"row %1: %2 at %3"_s.arg(row).arg(pixels).arg(ratio)));
        // Never lower than the twips ask for.
        QVERIFY(pixels >= Twips::ToPixels(m_grid->RowHeight(row + 1)));
    }
}

void GridTest::twipsConversion_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one inch") << 1440 << 96;
    QTest::newRow("column width") << 2000 << 133;
    QTest::newRow("more than half a pixel rounds up") << 8 << 1;
    QTest::newRow("less than half a pixel rounds down") << 7 << 0;
    QTest::newRow("rounds up above a pixel") << 23 << 2;
    QTest::newRow("rounds down above a pixel") << 22 << 1;
    QTest::newRow("negative rounds away from zero") << -8 << -1;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("window width") << 7050 << 470;
}

void GridTest::twipsConversion()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(Twips::ToPixels(twips), pixels);
}

void GridTest::filter_data()
{
    QTest::addColumn<QStringList>("headerTexts");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("shownRows");

    const QStringList texts{u"xABCy"_s, u"AB"_s, QString(), u"abc"_s, u"éTÉ"_s};
    QTest::newRow("case ignored, inside the text") << texts << u"abc"_s << QList<int>{1, 4};
    QTest::newRow("longer than the text") << texts << u"abcdefgh"_s << QList<int>{};
    QTest::newRow("empty text keeps every row") << texts << QString() << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("non-ASCII upper-cased") << texts << u"été"_s << QList<int>{5};
    QTest::newRow("file name is not searched") << texts << u"name"_s << QList<int>{};
    QTest::newRow("sharp s upper-cases to SS")
        << QStringList{u"Straße"_s, u"STRASSE"_s, u"strase"_s} << u"straße"_s << QList<int>{1, 2};
    QTest::newRow("ASCII and other letters, short and long texts")
        << QStringList{u"a~z[`]{@}"_s, u"ü-abc"_s, QString(40, u'q') + u"ABC"_s, u"A B C"_s}
        << u"aBc"_s << QList<int>{2, 3};
    QTest::newRow("punctuation is not upper-cased")
        << QStringList{u"a~z[`]{@}"_s, u"A~Z{@]"_s} << u"~z[`]"_s << QList<int>{1};
}

void GridTest::filter()
{
    QFETCH(QStringList, headerTexts);
    QFETCH(QString, search);
    QFETCH(QList<int>, shownRows);

    const qint16 standard = qint16(m_grid->RowHeight(0));
    m_grid->SetRows(int(headerTexts.size()) + 1);
    for (int row = 1; row < m_grid->Rows(); ++row) {
        m_grid->SetTextMatrix(row, 0, u"name%1.3dz"_s.arg(row));
        m_grid->SetTextMatrix(row, 1, headerTexts[row - 1]);
    }
    // Start from a hidden row: every row is shown first, then tested.
    m_grid->SetRowHeight(1, 0);
    SearchRows(*m_grid, search, standard);
    QList<int> shown;
    for (int row = 1; row < m_grid->Rows(); ++row) {
        const int height = m_grid->RowHeight(row);
        QVERIFY(height == 0 || height == standard);
        if (height > 0)
            shown << row;
    }
    QCOMPARE(shown, shownRows);
    m_grid->ApplyRowHeights();
    QCOMPARE(m_grid->model()->rowCount(), int(shownRows.size()));

    RestoreRows(*m_grid, standard);
    for (int row = 0; row < m_grid->Rows(); ++row)
        QCOMPARE(m_grid->RowHeight(row), int(standard));
}

// Each character of the Basic Multilingual Plane, alone and within ASCII,
// matches as QString::toUpper() has it: the filter's own upper-casing of
// short texts must agree with it everywhere, ß to SS and the ligatures too.
void GridTest::filterUpperCasesEveryCharacterAsQtDoes()
{
    int disagreements = 0;
    QString first;
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        const QChar c{char16_t(code)};
        const QString text = u"a"_s + c + u"z"_s;
        const QString upper = text.toUpper();
        const QString simple = u"A"_s + QChar(QChar::toUpper(c.unicode())) + u"Z"_s;
        // The text's own upper case matches it; another upper case of the
        // character matches only where Qt's gives the same.
        const bool ownMatches = HeaderTextMatches(text, upper);
        const bool simpleMatches = HeaderTextMatches(text, simple);
        if (!ownMatches || simpleMatches != upper.contains(simple)) {
            if (disagreements++ == 0)
                first = QString::number(uint(code), 16);
        }
    }
    QVERIFY2(disagreements == 0,
             qPrintable(u"%1 characters disagree, the first U+%2"_s.arg(disagreements).arg(first)));
}

void GridTest::filterOnTitleRowOnly()
{
    m_grid->SetRows(1);
    m_grid->SetRowHeight(0, 300);
    SearchRows(*m_grid, u"x"_s, 240);
    QCOMPARE(m_grid->Rows(), 1);
    QCOMPARE(m_grid->RowHeight(0), 300);
    RestoreRows(*m_grid, 240);
    QCOMPARE(m_grid->RowHeight(0), 240);
}

QTEST_MAIN(GridTest)
#include "tst_grid.moc"
