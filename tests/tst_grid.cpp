#include "focusdelegate.h"
#include "grid.h"
#include "plaintext.h"
#include "rowfilter.h"
#include "tablecell.h"
#include "twips.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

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
    void toolTipsComeFromTheirSource();
    void columnWidthsInTwips();
    void copiesSelectionAsTabSeparatedText();
    void copiesAllShownRowsQuotedAsASpreadsheetReadsThem();
    void copiedFormulasStayText();
    void copyOffersAnHtmlTableOfTexts_data();
    void copyOffersAnHtmlTableOfTexts();
    void copiedTextsStayTextsInHtml();
    void copyKnowsTheFailedRow();
    void goToFailedRow();
    void shiftF10OpensTheMenu();
    void focusedCellIsFramed();
    void rightToLeftLayoutMirrorsCells_data();
    void rightToLeftLayoutMirrorsCells();
    void rowsChangedPaintTheScrollBarAsItStays();
    void wholeDevicePixels_data();
    void wholeDevicePixels();
    void rowsCoverWholeDevicePixels();
    void twipsConversion_data();
    void twipsConversion();
    void messageNamesStayWhole();
    void filter_data();
    void filter();
    void filterOnTitleRowOnly();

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
    // The grid's own rows, behind the filter, and the rows the view shows
    // through it.
    auto* shown = qobject_cast<QAbstractProxyModel*>(m_grid->model());
    QVERIFY(shown);
    m_tester = new QAbstractItemModelTester(shown->sourceModel(), m_grid);
    new QAbstractItemModelTester(shown, m_grid);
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
    // What the view hears of its rows.
    const QAbstractItemModel* view = m_grid->model();
    QSignalSpy removed(view, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(view, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(view, &QAbstractItemModel::modelReset);
    QSignalSpy laidOut(view, &QAbstractItemModel::layoutChanged);
    const auto changes = [&] {
        return removed.count() + inserted.count() + reset.count() + laidOut.count();
    };

    m_grid->SetRowHeight(2, 0);
    m_grid->SetRowHeight(4, 0);
    // Plain stores until the view is brought up to date, once the event that
    // wrote them is done.
    QCOMPARE(m_grid->RowHeight(2), 0);
    QCOMPARE(m_grid->model()->rowCount(), 5);
    QCOMPARE(changes(), 0);

    QCoreApplication::processEvents();
    QVERIFY(changes() > 0);
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"5"_s}));

    // A text written to a hidden row is kept and shows when the row does.
    m_grid->SetTextMatrix(4, 0, u"four"_s);
    m_grid->SetRowHeight(4, 480);
    m_grid->UpdateShownRows();
    QCOMPARE(ShownColumn(0), (QStringList{u"1"_s, u"3"_s, u"four"_s, u"5"_s}));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(2), RowPixels(480));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(1), RowPixels(m_grid->RowHeight(0)));

    // Rows added after every row got another height keep the default one.
    for (int row = 1; row < 6; ++row)
        m_grid->SetRowHeight(row, 480);
    m_grid->UpdateShownRows();
    m_grid->SetRows(8);
    QCOMPARE(m_grid->verticalHeader()->sectionSize(4), RowPixels(480));
    QCOMPARE(m_grid->verticalHeader()->sectionSize(6), RowPixels(m_grid->RowHeight(7)));
    m_grid->SetRows(6);
    for (int row = 1; row < 6; ++row)
        m_grid->SetRowHeight(row, m_grid->RowHeight(0));
    m_grid->UpdateShownRows();

    // Writing the heights they already have changes nothing in the view.
    const int before = changes();
    m_grid->SetRowHeight(1, m_grid->RowHeight(1));
    m_grid->UpdateShownRows();
    QCOMPARE(changes(), before);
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
    m_grid->UpdateShownRows();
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
    m_grid->UpdateShownRows();
    QCOMPARE(m_grid->currentIndex().data().toString(), u"text 4"_s);
    QCOMPARE(m_grid->currentIndex().column(), 1);
    m_grid->SetRowHeight(2, m_grid->RowHeight(0));
    m_grid->UpdateShownRows();
    QCOMPARE(m_grid->currentIndex().data().toString(), u"text 4"_s);
}

// A column's tooltips come from its source when it gives one, else from the
// cell's text; the source is asked when a tooltip is shown, for the row as
// it is then.
void GridTest::toolTipsComeFromTheirSource()
{
    const QAbstractItemModel* model = m_grid->model();
    m_grid->SetRows(3);
    m_grid->SetTextMatrix(1, 1, u"written"_s);
    m_grid->SetTextMatrix(2, 1, u"kept"_s);
    m_grid->SetTextMatrix(1, 0, u"name"_s);
    QList<int> asked;
    m_grid->SetToolTipSource(1, [&asked](int row) {
        asked << row;
        return row == 1 ? u"how row 1 was made"_s : QString();
    });
    QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(),
             PlainToolTip(u"how row 1 was made"_s));
    QCOMPARE(model->index(1, 1).data(Qt::ToolTipRole).toString(), PlainToolTip(u"kept"_s));
    // Another column keeps its text as its tooltip.
    QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), PlainToolTip(u"name"_s));
    QCOMPARE(asked, (QList<int>{1, 2}));
    // The text shown is the one written.
    QCOMPARE(model->index(0, 1).data().toString(), u"written"_s);
    m_grid->SetToolTipSource(1, {});
    QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(), PlainToolTip(u"written"_s));
}

void GridTest::titleRowIsTheHeader()
{
    QSignalSpy headerChanges(m_grid->model(), &QAbstractItemModel::headerDataChanged);
    m_grid->SetTextMatrix(0, 1, u"Title"_s);
    QCOMPARE(headerChanges.count(), 1);
    QCOMPARE(m_grid->model()->headerData(1, Qt::Horizontal).toString(), u"Title"_s);
    m_grid->show();
    m_grid->SetRowHeight(0, 0);
    m_grid->UpdateShownRows();
    QVERIFY(m_grid->horizontalHeader()->isHidden());
    m_grid->SetRowHeight(0, 300);
    m_grid->UpdateShownRows();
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
    m_grid->UpdateShownRows();
    QCOMPARE(m_grid->AllText(), u"name\ttext\n"
                                u"\"tab\there\"\t\"say \"\"hi\"\"\"\n"
                                u"\"line\nbreak\"\tplain\n"_s);

    // The menu's actions, and Ctrl+A through them.
    QStringList menu;
    for (const QAction* action : m_grid->actions())
        menu << action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(menu, (QStringList{u"&Copy|Ctrl+C"_s, u"Copy &all|"_s, u"&Select all|Ctrl+A"_s}));
    // Each item has an access key of its own, so that a key press chooses it.
    QSet<QChar> keys;
    for (const QAction* action : m_grid->actions()) {
        const QString text = action->text();
        const qsizetype at = text.indexOf(u'&');
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        const QChar key = text[at + 1].toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys.insert(key);
    }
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

// Nothing read from a file runs as a formula where the copy is pasted. With
// ORVANEL_COPY_OUT set, the copy is also written there, for a spreadsheet
// to read (check-spreadsheet.sh).
void GridTest::copiedFormulasStayText()
{
    const QStringList cells{
        u"=1+1"_s, u"+1"_s,    u"-1"_s,  u"@SUM(1)"_s, u"=HYPERLINK(\"http://x\";\"x\")"_s,
        u"a=b"_s,  u"plain"_s, u" =1"_s, u"'=1"_s,     u"\t-1"_s};
    m_grid->SetRows(int(cells.size()) + 1);
    for (int row = 1; row < m_grid->Rows(); ++row) {
        m_grid->SetTextMatrix(row, 0, cells[row - 1]);
        m_grid->SetTextMatrix(row, 1, u"T"_s);
    }
    const QStringList lines = m_grid->AllText().split(u'\n');
    // A formula after spaces that the spreadsheet trims, a cell that
    // already begins with an apostrophe (which would otherwise read as the
    // guarded "=1"), a tab first.
    QCOMPARE(lines.mid(1, 10),
             (QStringList{u"'=1+1\tT"_s, u"'+1\tT"_s, u"'-1\tT"_s, u"'@SUM(1)\tT"_s,
                          u"\"'=HYPERLINK(\"\"http://x\"\";\"\"x\"\")\"\tT"_s, u"a=b\tT"_s,
                          u"plain\tT"_s, u"' =1\tT"_s, u"''=1\tT"_s, u"\"'\t-1\"\tT"_s}));
    if (const QString out = qEnvironmentVariable("ORVANEL_COPY_OUT"); !out.isEmpty()) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(m_grid->AllText().toUtf8()) > 0);
    }
}

// The copy's HTML beside its text: one text cell a cell, whatever it holds
// shown as the characters it is, never as markup.
void GridTest::copyOffersAnHtmlTableOfTexts_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << u"a.3dz"_s << u"a.3dz"_s;
    QTest::newRow("markup, escaped")
        << u"<b>&amp;\"x\"</b>"_s << u"&lt;b&gt;&amp;amp;&quot;x&quot;&lt;/b&gt;"_s;
    QTest::newRow("a formula, guarded as in the text") << u"=1+1"_s << u"'=1+1"_s;
    QTest::newRow("one space between words") << u"a b"_s << u"a b"_s;
    const QString spaces = u"<span style=\"mso-spacerun:yes\">"_s;
    QTest::newRow("spaces that HTML would fold into one")
        << u"a  b"_s << u"a"_s + spaces + u"&nbsp;&nbsp;</span>b"_s;
    QTest::newRow("a space first and last")
        << u" a "_s << spaces + u"&nbsp;</span>a"_s + spaces + u"&nbsp;</span>"_s;
    QTest::newRow("a line break, kept inside the cell")
        << u"line\nbreak"_s << u"line<br style=\"mso-data-placement:same-cell\">break"_s;
}

void GridTest::copyOffersAnHtmlTableOfTexts()
{
    QFETCH(QString, cell);
    QFETCH(QString, html);
    m_grid->SetRows(2);
    m_grid->SetTextMatrix(0, 0, u"name"_s);
    m_grid->SetTextMatrix(1, 0, cell);
    m_grid->SetTextMatrix(1, 1, u"T"_s);
    QApplication::clipboard()->clear();
    m_grid->actions().at(1)->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), m_grid->AllText());
    const QString text = u"<td style='mso-number-format:\"\\@\"' sdnum=\"1033;0;@\">"_s;
    QCOMPARE(copied->html(), u"<html><head><meta charset=\"utf-8\"></head><body><table>"
                             u"<tr>%1name</td>%1</td></tr><tr>%1%2</td>%1T</td></tr>"
                             u"</table></body></html>"_s.arg(text, html));
    // The selection's copy, as its text has it: the selected cells alone.
    m_grid->show();
    m_grid->selectionModel()->select(m_grid->model()->index(0, 1),
                                     QItemSelectionModel::ClearAndSelect);
    QTest::keySequence(m_grid, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->mimeData()->html(), m_grid->SelectionHtml());
    QVERIFY(m_grid->SelectionHtml().contains(u"<tr>"_s + text + u"T</td></tr></table>"_s));
}

// Texts that a spreadsheet would take for numbers, dates, percentages or
// truth values. With ORVANEL_COPY_HTML_OUT set, the copy's HTML is written
// there as the clipboard holds it, and beside it (.json) the cells each is
// to show, for a spreadsheet to read (check-spreadsheet.sh).
void GridTest::copiedTextsStayTextsInHtml()
{
    const QStringList cells{u"000123"_s, u"3/4"_s,  u"2024-05-06"_s, u"3E5"_s,
                            u"50%"_s,    u"TRUE"_s, u"1,5"_s,        u"-1"_s,
                            u" 12 "_s,   u"a  b"_s, u"Ærø"_s,        u"<i>x</i> & y"_s,
                            u"=1+1"_s,   u"1e-3"_s, u"$5"_s,         u"12:30"_s};
    m_grid->SetRows(int(cells.size()) + 1);
    m_grid->SetTextMatrix(0, 0, u"3/4"_s);
    m_grid->SetTextMatrix(0, 1, u"000123"_s);
    for (int row = 1; row < m_grid->Rows(); ++row) {
        m_grid->SetTextMatrix(row, 0, cells[row - 1]);
        m_grid->SetTextMatrix(row, 1, u"TRUE"_s);
    }
    QApplication::clipboard()->clear();
    m_grid->actions().at(1)->trigger();
    const QString html = QApplication::clipboard()->mimeData()->html();
    QCOMPARE(html, m_grid->AllHtml());
    if (const QString out = qEnvironmentVariable("ORVANEL_COPY_HTML_OUT"); !out.isEmpty()) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(html.toUtf8()) > 0);
        QJsonArray shown;
        for (int row = 0; row < m_grid->Rows(); ++row)
            shown.append(QJsonArray{FormulaSafe(m_grid->TextMatrix(row, 0)),
                                    FormulaSafe(m_grid->TextMatrix(row, 1))});
        QFile expected(out + u".json"_s);
        QVERIFY(expected.open(QIODevice::WriteOnly));
        QVERIFY(expected.write(QJsonDocument(shown).toJson()) > 0);
    }
}

// Nothing is copied from a table of no file, and the row that failed says so
// where its text would be, for the copy and for assistive tools.
void GridTest::copyKnowsTheFailedRow()
{
    const QList<QAction*> actions = m_grid->actions();
    QVERIFY(!actions.at(0)->isEnabled());
    QVERIFY(!actions.at(1)->isEnabled());
    QVERIFY(actions.at(2)->isEnabled());
    // Rows 3 and 4, below the failure, are left empty as a stopped scan leaves them.
    m_grid->SetRows(5);
    m_grid->SetTextMatrix(0, 0, u"name"_s);
    m_grid->SetTextMatrix(0, 1, u"text"_s);
    m_grid->SetTextMatrix(1, 0, u"a.3dz"_s);
    m_grid->SetTextMatrix(1, 1, u"AY"_s);
    m_grid->SetTextMatrix(2, 0, u"b.3dz"_s);
    QVERIFY(actions.at(0)->isEnabled());
    QVERIFY(actions.at(1)->isEnabled());
    const QString stopped = u"#SCAN STOPPED HERE: Cannot open “b.3dz”: Permission denied."_s;
    m_grid->SetFailedRow(2, u"Cannot open “b.3dz”: Permission denied."_s, stopped);
    const QString upToTheFailure = u"a.3dz\tAY\nb.3dz\t"_s + stopped + u'\n';
    QCOMPARE(m_grid->AllText(), u"name\ttext\n"_s + upToTheFailure);
    m_grid->selectAll();
    QCOMPARE(m_grid->SelectionText(), upToTheFailure);
    m_grid->selectionModel()->select(m_grid->model()->index(1, 1),
                                     QItemSelectionModel::ClearAndSelect);
    QCOMPARE(m_grid->SelectionText(), stopped + u'\n');
    // Rows below the failure up to one that holds a text are copied still.
    m_grid->SetTextMatrix(4, 1, u"late"_s);
    QCOMPARE(m_grid->AllText(), u"name\ttext\n"_s + upToTheFailure + u"\t\n\tlate\n"_s);
    for (int col = 0; col < 2; ++col)
        QCOMPARE(m_grid->model()->index(1, col).data(Qt::AccessibleDescriptionRole).toString(),
                 u"Cannot open “b.3dz”: Permission denied."_s);
    QVERIFY(m_grid->model()->index(0, 1).data(Qt::AccessibleDescriptionRole).isNull());
}

// The failed row far down the table is scrolled into view and made the
// current cell, the selection left as it is; hidden, it is not gone to.
void GridTest::goToFailedRow()
{
    m_grid->SetRows(315);
    for (int row = 1; row < m_grid->Rows(); ++row)
        m_grid->SetTextMatrix(row, 0, u"f%1.3dz"_s.arg(row));
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
    const QModelIndex first = m_grid->model()->index(0, 1);
    m_grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    m_grid->GoToFailedRow();
    const auto current = [this] {
        return std::pair{m_grid->currentIndex().row(), m_grid->currentIndex().column()};
    };
    QCOMPARE(current(), std::pair(0, 1));

    m_grid->SetFailedRow(160, u"Cannot open “f160.3dz”: Permission denied."_s);
    m_grid->GoToFailedRow();
    const QModelIndex failed = m_grid->model()->index(159, 0);
    QCOMPARE(current(), std::pair(159, 0));
    QVERIFY(m_grid->viewport()->rect().contains(m_grid->visualRect(failed)));
    QCOMPARE(m_grid->selectionModel()->selectedIndexes(), QModelIndexList{first});

    m_grid->scrollToTop();
    m_grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    m_grid->SetRowHeight(160, 0);
    m_grid->GoToFailedRow();
    QCOMPARE(current(), std::pair(0, 1));
}

// Shift+F10 opens the table's menu, as the Menu key does on Windows.
void GridTest::shiftF10OpensTheMenu()
{
    m_grid->SetRows(2);
    m_grid->SetTextMatrix(1, 0, u"a.3dz"_s);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
    m_grid->setFocus();
    QStringList shown;
    QTimer::singleShot(50, m_grid, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                shown << action->text();
            menu->close();
        }
    });
    QTest::keyClick(m_grid, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_COMPARE(shown, (QStringList{u"&Copy"_s, u"Copy &all"_s, u"&Select all"_s}));
}

// The cell with the keyboard focus gets a frame in the highlight colour,
// whatever the style draws for it.
// The focused cell is framed so that the frame stands out from the view's
// white around the cell and from the cell's own colour inside, selected or
// not: a list shows white around its items, a table its grid lines.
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
        option.rect = image.rect().adjusted(10, 2, -10, -2);
        option.state = QStyle::State_Enabled | state;
        m_grid->itemDelegate()->paint(&painter, option, cell);
        painter.end();
        return image;
    };
    const QPalette& palette = m_grid->palette();
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    for (const bool selected : {false, true}) {
        const QStyle::State state = selected ? QStyle::State_Selected : QStyle::State_None;
        const QImage plain = paint(state);
        const QImage focused = paint(state | QStyle::State_HasFocus);
        const QColor inner = palette.color(QPalette::Active, selected ? QPalette::HighlightedText
                                                                      : QPalette::Highlight);
        // The outer line is dark on the white around the cell; the inner one
        // differs from what the style drew there.
        QCOMPARE(focused.pixelColor(10, 10), text);
        QCOMPARE(focused.pixelColor(11, 10), inner);
        QVERIFY(focused.pixelColor(11, 10) != plain.pixelColor(11, 10) ||
                focused.pixelColor(10, 10) != plain.pixelColor(10, 10));
        QVERIFY(qAbs(focused.pixelColor(10, 10).lightness() - QColor(Qt::white).lightness()) > 128);
        // Around the cell nothing is drawn.
        QCOMPARE(focused.pixelColor(9, 10), QColor(Qt::white));
    }
}

void GridTest::rightToLeftLayoutMirrorsCells_data()
{
    QTest::addColumn<Qt::LayoutDirection>("layout");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::LayoutDirection>("textDirection");
    QTest::addColumn<Qt::TextElideMode>("elide");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<QStyleOptionViewItem::Position>("icon");

    const auto left = int(Qt::AlignLeft);
    const auto right = int(Qt::AlignRight);
    QTest::newRow("left to right, as Qt lays it out")
        << Qt::LeftToRight << u"harbour wall.3dz"_s << Qt::LeftToRight << Qt::ElideRight << left
        << QStyleOptionViewItem::Left;
    QTest::newRow("a name on the right, cut at its start")
        << Qt::RightToLeft << u"harbour wall.3dz"_s << Qt::LeftToRight << Qt::ElideLeft << right
        << QStyleOptionViewItem::Right;
    QTest::newRow("a right-to-left name as Qt lays it out")
        << Qt::RightToLeft << u"\u05D0\u05D1\u05D2.3dz"_s << Qt::RightToLeft << Qt::ElideRight
        << right << QStyleOptionViewItem::Left;
}

// Which way a cell's text runs, where it stands and which end it loses; what
// the style draws from that is the style's.
void GridTest::rightToLeftLayoutMirrorsCells()
{
    QFETCH(Qt::LayoutDirection, layout);
    QFETCH(QString, text);
    QFETCH(Qt::LayoutDirection, textDirection);
    QFETCH(Qt::TextElideMode, elide);
    QFETCH(int, horizontal);
    QFETCH(QStyleOptionViewItem::Position, icon);

    QStyleOptionViewItem option;
    option.direction = layout;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.textElideMode = Qt::ElideRight;
    FocusDelegate::MirrorForLayout(option);
    QCOMPARE(option.direction, textDirection);
    QCOMPARE(option.textElideMode, elide);
    // Where the text stands on the screen.
    QCOMPARE(int(QStyle::visualAlignment(option.direction, option.displayAlignment) &
                 (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter)),
             horizontal);
    QCOMPARE(QStyle::visualAlignment(option.direction, option.displayAlignment) &
                 Qt::AlignVertical_Mask,
             Qt::AlignVCenter);
    QCOMPARE(option.decorationPosition, icon);
}

// Watches the paints of a table's cells, and tells for each whether the
// scroll bar was shown.
class PaintWatch final : public QObject
{
    Q_OBJECT

public:
    explicit PaintWatch(QAbstractScrollArea& area) : m_area(area)
    {
        area.viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_area.viewport())
            cells << m_area.verticalScrollBar()->isVisible();
        return false;
    }
    QList<bool> cells;

private:
    const QAbstractScrollArea& m_area;
};

// Rows that come or go change the scroll bar; the table must then be painted
// with the scroll bar as it will stay, never first without it.
void GridTest::rowsChangedPaintTheScrollBarAsItStays()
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
        const Grid::WriteBatch batch(*m_grid);
        m_grid->SetRows(201);
        for (int row = 1; row < 201; ++row)
            m_grid->SetTextMatrix(row, 0, QString::number(row));
    }
    settle();
    const auto allAre = [](const QList<bool>& paints, bool withBar) {
        return !paints.isEmpty() &&
               std::all_of(paints.begin(), paints.end(), [=](bool bar) { return bar == withBar; });
    };
    QVERIFY2(allAre(watch.cells, true), "painted without the scroll bar it then has");

    watch.cells.clear();
    m_grid->update();
    // A filter's handler brings the view up to date as it ends.
    for (int row = 4; row < 201; ++row)
        m_grid->SetRowHeight(row, 0);
    m_grid->UpdateShownRows();
    settle();
    QVERIFY2(allAre(watch.cells, false), "painted with the scroll bar it then loses");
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
    m_grid->UpdateShownRows();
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
    m_grid->UpdateShownRows();
    QCOMPARE(m_grid->model()->rowCount(), int(shownRows.size()));

    RestoreRows(*m_grid, standard);
    for (int row = 0; row < m_grid->Rows(); ++row)
        QCOMPARE(m_grid->RowHeight(row), int(standard));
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
// A message's quoted names and patterns never break across lines, whatever
// the width of the box (as long as one fits on a line), and it reads as it
// did.
void GridTest::messageNamesStayWhole()
{
    const QString message =
        u"The folder “/data/my models/castle” holds 40000 files that match "
        u"“*.3dz”; at most 32767 can be listed. See “part-2.3dz”, “é\u0301t.3dz”."_s;
    const QString kept = KeptWhole(message);
    QCOMPARE(QString(kept).remove(QChar(0x2060)).replace(QChar(0x00A0), u' '), message);
    // Where each quoted span starts and ends in the kept text.
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype open = kept.indexOf(u'“'); open >= 0; open = kept.indexOf(u'“', open + 1))
        spans.append({open, kept.indexOf(u'”', open)});
    QCOMPARE(spans.size(), 4);
    // What a copy of the kept text gives: the message, and each name as the
    // message has it, its spaces plain ones.
    QCOMPARE(MessagePart(message, 0, kept.size()), message);
    const QStringList names{u"/data/my models/castle"_s, u"*.3dz"_s, u"part-2.3dz"_s,
                            u"é\u0301t.3dz"_s};
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const auto [open, close] = spans[i];
        QCOMPARE(MessagePart(message, open + 1, close - open - 1), names[i]);
    }
    const QFont font = m_grid->font();
    const QFontMetricsF metrics(font);
    // How many of the widths from 60 to 600 pixels break `text` between
    // `first` and `last`, of those where that part fits on a line.
    const auto breaks = [&font, &metrics](const QString& text, qsizetype first, qsizetype last) {
        int broken = 0;
        for (int width = 60; width <= 600; width += 3) {
            if (metrics.horizontalAdvance(text.mid(first, last - first + 1)) >= width)
                continue;
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            broken += layout.lineForTextPosition(int(first)).lineNumber() !=
                      layout.lineForTextPosition(int(last)).lineNumber();
        }
        return broken;
    };
    for (const auto& [open, close] : spans)
        QCOMPARE(breaks(kept, open, close), 0);
    // Without the joiners "*.3dz" does break at some widths: the test can fail.
    const qsizetype star = message.indexOf(u"“*"_s);
    QVERIFY(breaks(message, star, star + 6) > 0);
}

#include "tst_grid.moc"
