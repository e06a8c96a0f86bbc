#include "dirlist.h"
#include "dirmodel.h"
#include "filelistbox.h"
#include "fixture.h"
#include "folderlisting.h"
#include "form1.h"
#include "grid.h"
#include "gridmodel.h"
#include "headerfile.h"
#include "opener.h"
#include "placement.h"
#include "twips.h"
#include "warningbox.h"
#include "windowtest.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <qpa/qwindowsysteminterface.h>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>
#include <utility>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Fixture::Cells;
using Fixture::Populate;
using Fixture::Shown;
using Fixture::titles;

using WindowTest::DoubleClick;
using WindowTest::Entry;
using WindowTest::MessageCatcher;

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void window();
    void startState();
    void startsAboveWhenTheCurrentFolderIsGone();
    void startMessageStandsOverTheWindow();
    void framePlacement_data();
    void framePlacement();
    void keptOnTheScreen();
    void dirListShowsVisibleSubfoldersSorted();
    void openWithDoubleClickThenShowHeader();
    void keyboardAlone();
    void keysOfTheFolderListAndTheButton();
    void tableSaysWhatItShows();
    void whatAssistiveToolsAreTold();
    void vanishedFolderKeepsThePath();
    void messagesCopyAsTheyRead_data();
    void messagesCopyAsTheyRead();
    void failedRowInViewAndLastCopied();
    void inputDuringAScanIsDropped();
    void closeDuringAFailedScanIsKept();
    void aScanRepaintsTheTableAlone();
    void filter_data();
    void filter();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
    QString m_savedCurrent;
};

void Form1Test::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_savedCurrent = QDir::currentPath();
    QVERIFY(Populate(m_dir->path(), {{"top.3dz", "TOP"}}));
    QVERIFY(Populate(m_dir->filePath(u"one"_s), {{"b.3dz", "BEE"}, {"a.3dz", "AY"}}));
    QVERIFY(Populate(m_dir->filePath(u"two"_s), {{"z.3dz", "ZED"}}));
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_form = std::make_unique<Form1>();
    // The hidden file list's model, through every change the tests make.
    new QAbstractItemModelTester(
        m_form->F()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_form.get());
}

void Form1Test::cleanup()
{
    m_form.reset();
    QDir::setCurrent(m_savedCurrent);
    m_dir.reset();
}

void Form1Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");

    QTest::newRow("G") << u"G"_s << QRect(120, 150, 4365, 7815) << true << QString();
    QTest::newRow("Dir1") << u"Dir1"_s << QRect(4740, 90, 2235, 4815) << true << QString();
    QTest::newRow("Command3") << u"Command3"_s << QRect(5040, 5460, 1455, 885) << true
                              << u"Show header"_s;
    QTest::newRow("Text1") << u"Text1"_s << QRect(4830, 240, 1815, 375) << false
                           << u"Enter search text here"_s;
    QTest::newRow("Command1") << u"Command1"_s << QRect(4860, 780, 1845, 435) << false
                              << u"Search"_s;
    QTest::newRow("Command2") << u"Command2"_s << QRect(4830, 1410, 1875, 465) << false
                              << u"Restore"_s;
    QTest::newRow("F") << u"F"_s << QRect(1110, 630, 975, 1650) << false << QString();
}

void Form1Test::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(bool, visible);
    QFETCH(QString, text);

    m_form->show();
    auto* control = m_form->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), m_form.get());
    QCOMPARE(control->geometry(),
             Twips::ToPixels(twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(control->isVisible(), visible);
    // One font throughout: the grid's.
    QCOMPARE(control->font(), m_form->G()->font());
    QVERIFY(!control->accessibleName().isEmpty());
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->text().contains(u'&'));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->text(), text);
    }
}

void Form1Test::window()
{
    QCOMPARE(m_form->objectName(), u"Form1"_s);
    QCOMPARE(m_form->windowTitle(), u"Orvanel"_s);
    // The program's own icon, at the sizes desktops ask for.
    const QList<QSize> sizes = m_form->windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The small sizes are drawn on their own pixel grid, not scaled down from
    // the large drawing: no pixel is partly transparent, and the colours are
    // the drawing's few, with none blended between two of them.
    for (const int size : {16, 24}) {
        const QImage image = m_form->windowIcon()
                                 .pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                QVERIFY2(qAlpha(pixel) == 0 || qAlpha(pixel) == 255,
                         qPrintable(u"%1 px at %2,%3"_s.arg(size).arg(x).arg(y)));
                if (qAlpha(pixel) == 255)
                    colours.insert(pixel);
            }
        }
        QVERIFY2(colours.size() <= 12, qPrintable(QString::number(colours.size())));
    }
    // Each size is its own drawing; a size between two is the larger one
    // scaled down; a disabled icon is made from the drawing too.
    const QIcon icon = m_form->windowIcon();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Compared as a pixmap holds them, premultiplied.
        const QImage drawing = QImage(u":/icons/orvanel-%1.png"_s.arg(size))
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(icon.pixmap(QSize(size, size))
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawing);
    }
    QCOMPARE(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
    QCOMPARE(icon.actualSize(QSize(20, 20)), QSize(20, 20));
    QCOMPARE(icon.actualSize(QSize(512, 512)), QSize(256, 256));
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    QCOMPARE(disabled.size(), QSize(32, 32));
    QVERIFY(disabled != icon.pixmap(QSize(32, 32)).toImage());
    // Messages are drawn in a sans face, under Wine without Windows' fonts too.
    const QStringList sans{u"Segoe UI"_s, u"Tahoma"_s, u"Microsoft Sans Serif"_s, u"DejaVu Sans"_s,
                           u"Liberation Sans"_s};
#ifdef Q_OS_WIN
    // On the system's own platform: the offscreen one knows only the fonts of
    // the folder it is given.
    const bool systemFonts = QGuiApplication::platformName() == u"windows";
    for (const char* className : {static_cast<const char*>(nullptr), "QMessageBox"}) {
        if (!systemFonts)
            break;
        const QFont font = QApplication::font(className);
        const QString face = QFontInfo(font).family();
        QVERIFY2(sans.contains(face), qPrintable(font.toString() + u" drawn in "_s + face));
    }
#endif
    // The grid draws in the classic face where the system has it, else in a
    // sans stand-in, never in a serif fallback.
    const QString gridFace = QFontInfo(m_form->G()->font()).family();
    QVERIFY2(gridFace == u"MS Sans Serif" || sans.contains(gridFace), qPrintable(gridFace));
    // One font throughout the window.
    for (QWidget* control : std::initializer_list<QWidget*>{m_form->Dir1(), m_form->Text1(),
                                                            m_form->Command1(), m_form->Command3()})
        QCOMPARE(control->font(), m_form->G()->font());
    const QSize size(Twips::ToPixels(7050), Twips::ToPixels(8310));
    QCOMPARE(m_form->size(), size);
    QCOMPARE(m_form->minimumSize(), size);
    QCOMPARE(m_form->maximumSize(), size);
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->focusWidget(), static_cast<QWidget*>(m_form->G()));
    // Tab moves among the visible controls only: G, Dir1, Command3, then G.
    QList<QWidget*> order;
    QWidget* widget = m_form->G();
    for (int step = 0; step < 3; ++step) {
        order << widget;
        do
            widget = widget->nextInFocusChain();
        while (!(widget->isVisible() && widget->focusPolicy() & Qt::TabFocus));
    }
    QCOMPARE(order, (QList<QWidget*>{m_form->G(), m_form->Dir1(), m_form->Command3()}));
    QCOMPARE(widget, static_cast<QWidget*>(m_form->G()));
}

void Form1Test::startState()
{
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {QString(), QString()}}));
    QCOMPARE(m_form->G()->ColWidth(0), 2000);
    // The start keeps the title row's height as the standard one: Restore
    // gives it back to every row, whatever the title row's height is now.
    Grid* grid = m_form->G();
    const int titleHeight = grid->RowHeight(0);
    grid->SetRowHeight(0, titleHeight + 30);
    m_form->Command2()->click();
    QCOMPARE(grid->RowHeight(0), titleHeight);
    QCOMPARE(grid->RowHeight(1), titleHeight);
    QCOMPARE(QDir(m_form->Dir1()->Path()).canonicalPath(), QDir(m_dir->path()).canonicalPath());
    QCOMPARE(m_form->F()->Files().NativePath(), m_form->Dir1()->NativePath());

    // "Show header" with no folder chosen scans the current directory.
    m_form->Command3()->click();
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"top.3dz"_s, u"TOP"_s}}));
}

// Started in a folder that is gone, the window opens at the nearest folder
// above it that is there, and says so over the window once it is shown.
void Form1Test::startsAboveWhenTheCurrentFolderIsGone()
{
#ifdef Q_OS_LINUX
    m_form.reset();
    const QString above = m_dir->filePath(u"one"_s);
    const QString gone = QDir(above).filePath(u"gone/deeper"_s);
    QVERIFY(QDir().mkpath(gone));
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir(QDir(above).filePath(u"gone"_s)).removeRecursively());
    MessageCatcher catcher;
    m_form = std::make_unique<Form1>();
    QCOMPARE(catcher.Texts().size(), 0);
    m_form->show();
    QTRY_COMPARE(catcher.Texts().size(), 1);
    QCOMPARE(m_form->Dir1()->Path(), Shown(above));
    QCOMPARE(m_form->F()->Files().NativePath(), m_form->Dir1()->NativePath());
    // The user is told which folder did not open, why, and where the window is.
    QVERIFY2(catcher.Last().endsWith(u": %1. The window opened at “%2” instead."_s.arg(
                 Fixture::MissingFolderReason(), Shown(above))),
             qPrintable(catcher.Last()));
    QVERIFY2(catcher.Last().contains(Shown(gone)), qPrintable(catcher.Last()));
    QCOMPARE(m_form->G()->TextMatrix(0, 1), titles[1]);
#else
    QSKIP("a current folder cannot be removed here");
#endif
}

void Form1Test::framePlacement_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("placed");
    // A free area of 1280 × 760 below a panel 40 high.
    QTest::newRow("fits: where the system put it") << QRect(300, 100, 470, 580) << QPoint(300, 100);
    QTest::newRow("fits, partly off the area: where the system put it")
        << QRect(1000, 500, 470, 580) << QPoint(1000, 500);
    QTest::newRow("taller: at the top, left where it was")
        << QRect(300, 100, 705, 860) << QPoint(300, 40);
    QTest::newRow("taller, put above the area: at the top")
        << QRect(300, -60, 705, 860) << QPoint(300, 40);
    QTest::newRow("taller, its right edge off the area: at the top, inside it")
        << QRect(900, 100, 705, 860) << QPoint(575, 40);
    QTest::newRow("taller, its left edge off the area: at the top, inside it")
        << QRect(-30, 100, 705, 860) << QPoint(0, 40);
    QTest::newRow("wider: at the left, kept inside below the top")
        << QRect(200, 500, 1400, 580) << QPoint(0, 220);
    QTest::newRow("taller and wider: at the top left")
        << QRect(200, 100, 1400, 860) << QPoint(0, 40);
}

// A window larger than the screen's free area comes first with its title
// bar and top: the window cannot be resized, and a title bar off the screen
// cannot be taken to move it.
void Form1Test::framePlacement()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, placed);
    QCOMPARE(FramePlacement(frame, QRect(0, 40, 1280, 760)), placed);
}

// Shown where a system might put a new window, down the screen: where it
// fits there it stays; a window larger than the screen's free area (at 1.5
// on a screen 800 pixels high) has its title bar and the button on it.
void Form1Test::keptOnTheScreen()
{
    const QRect available = m_form->screen()->availableGeometry();
    const QPoint put = available.topLeft() + QPoint(40, 120);
    m_form->move(put);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // A window manager places the window before it shows it; the test waits
    // until the place has reached Qt, should it come later.
    const QPushButton* button = m_form->Command3();
    const auto misplaced = [&]() -> QString {
        const QRect frame = m_form->frameGeometry();
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            return frame.topLeft() == put
                       ? QString()
                       : u"a window that fits moved from %1,%2 to %3,%4"_s.arg(put.x())
                             .arg(put.y())
                             .arg(frame.x())
                             .arg(frame.y());
        }
        if (frame.top() < available.top())
            return u"the title bar at %1"_s.arg(frame.top());
        const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!available.contains(shown)) {
            return u"the button at %1,%2 %3×%4 off %5,%6 %7×%8"_s.arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(available.x())
                .arg(available.y())
                .arg(available.width())
                .arg(available.height());
        }
        return {};
    };
    QTRY_VERIFY2(misplaced().isEmpty(), qPrintable(misplaced()));
}

void Form1Test::dirListShowsVisibleSubfoldersSorted()
{
    const QString folder = m_dir->filePath(u"many"_s);
    for (const QString& name : {u"beta"_s, u"Alpha"_s, u".secret"_s, u"Gamma"_s})
        QVERIFY(QDir().mkpath(QDir(folder).filePath(name)));
    QVERIFY(Fixture::MakeHidden(QDir(folder).filePath(u".secret"_s)));
    QVERIFY(Populate(folder, {{"file.3dz", "not a folder"}}));
#ifdef Q_OS_UNIX
    QCOMPARE(::symlink("beta", QFile::encodeName(folder + u"/link"_s).constData()), 0);
    QCOMPARE(::symlink("gone", QFile::encodeName(folder + u"/dangling"_s).constData()), 0);
#endif
    DirList* dirs = m_form->Dir1();
    dirs->SetNativePath(Fixture::Native(folder));
    QStringList below;
    for (int row = dirs->Folders()->OpenRow() + 1; row < dirs->model()->rowCount(); ++row)
        below << dirs->model()->index(row, 0).data().toString();
    QStringList expected{u"Alpha"_s, u"beta"_s, u"Gamma"_s};
#ifdef Q_OS_UNIX
    expected << u"link"_s;
#endif
    QCOMPARE(below, expected);
    // Each level is indented one step deeper than the one above it.
    const QModelIndex open = dirs->model()->index(dirs->Folders()->OpenRow(), 0);
    const QModelIndex child = dirs->model()->index(dirs->Folders()->OpenRow() + 1, 0);
    QCOMPARE(child.data(DirModel::DepthRole).toInt(), open.data(DirModel::DepthRole).toInt() + 1);
    QCOMPARE(open.data().toString(), u"many"_s);
}

void Form1Test::openWithDoubleClickThenShowHeader()
{
    QAbstractItemModelTester tester(m_form->Dir1()->model());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->Command3()->click();
    const QList<QStringList> before = Cells(*m_form->G());

    DirList* dirs = m_form->Dir1();
    QSignalSpy changes(dirs, &DirList::folderChanged);
    const QModelIndex one = Entry(*dirs, u"one"_s);
    QVERIFY(one.isValid());
    // A single click only selects.
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, dirs->visualRect(one).center());
    QCOMPARE(changes.count(), 0);
    DoubleClick(dirs, one);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(dirs->Path(), Shown(m_dir->filePath(u"one"_s)));
    QCOMPARE(m_form->F()->Files().Path(), dirs->Path());
    // The open folder is shown below its ancestors, marked current.
    QCOMPARE(dirs->currentIndex().data().toString(), u"one"_s);
    QCOMPARE(dirs->currentIndex().row(), dirs->Folders()->OpenRow());
    QCOMPARE(dirs->Folders()->index(0).data().toString(), Shown(QDir::rootPath()));

    // Choosing a folder leaves the table as it was.
    QCOMPARE(Cells(*m_form->G()), before);
    QTest::mouseClick(m_form->Command3(), Qt::LeftButton);
    QCOMPARE(Cells(*m_form->G()),
             (QList<QStringList>{titles, {u"a.3dz"_s, u"AY"_s}, {u"b.3dz"_s, u"BEE"_s}}));

    // Opening the folder that is already open raises no folderChanged.
    DoubleClick(dirs, dirs->currentIndex());
    QCOMPARE(changes.count(), 1);

    // Up to the parent, then into the other folder: a table of its own files.
    const QModelIndex parent = dirs->Folders()->index(dirs->Folders()->OpenRow() - 1);
    DoubleClick(dirs, parent);
    QCOMPARE(dirs->Path(), Shown(m_dir->path()));
    DoubleClick(dirs, Entry(*dirs, u"two"_s));
    QCOMPARE(changes.count(), 3);
    m_form->Command3()->click();
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"z.3dz"_s, u"ZED"_s}}));
}

void Form1Test::keyboardAlone()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Without a window manager the window may not become active: focus is set
    // where a user's Tab would put it.
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form.get()))
        qInfo("the window did not become active; focus is set by hand");
    DirList* dirs = m_form->Dir1();
    m_form->G()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_form->G(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dirs));

    QTest::keyClick(dirs, Qt::Key_Down);
    QCOMPARE(dirs->currentIndex().data().toString(), u"one"_s);
    QTest::keyClick(dirs, Qt::Key_Down);
    QCOMPARE(dirs->currentIndex().data().toString(), u"two"_s);
    QCOMPARE(dirs->Path(), Shown(m_dir->path()));
    QTest::keyClick(dirs, Qt::Key_Return);
    QCOMPARE(dirs->Path(), Shown(m_dir->filePath(u"two"_s)));

    QTest::keyClick(dirs, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_form->Command3()));
    QTest::keyClick(m_form->Command3(), Qt::Key_Space);
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"z.3dz"_s, u"ZED"_s}}));
}

// Backspace and Alt+Up open the parent, F5 reads the open folder again, and
// Enter or Return press the focused button as Space does.
void Form1Test::keysOfTheFolderListAndTheButton()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    DirList* dirs = m_form->Dir1();
    dirs->SetNativePath(Fixture::Native(m_dir->filePath(u"one"_s)));
    dirs->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dirs, Qt::Key_Backspace);
    QCOMPARE(dirs->Path(), Shown(m_dir->path()));
    dirs->SetNativePath(Fixture::Native(m_dir->filePath(u"two"_s)));
    QTest::keyClick(dirs, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(dirs->Path(), Shown(m_dir->path()));
    QCOMPARE(m_form->F()->Files().Path(), Shown(m_dir->path()));

    // A file that arrives shows after F5, with no other step.
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(1));
    QVERIFY(Populate(m_dir->path(), {{"new.3dz", "NEW"}}));
    QTest::keyClick(dirs, Qt::Key_F5);
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(2));

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        m_form->G()->SetRows(1);
        m_form->Command3()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(m_form->Command3(), key);
        QCOMPARE(Cells(*m_form->G()),
                 (QList<QStringList>{titles, {u"new.3dz"_s, u"NEW"_s}, {u"top.3dz"_s, u"TOP"_s}}));
    }
    QVERIFY(!m_form->Command3()->isDefault());
}

// The table's title row tooltip and its accessible description name the
// folder and the count, or say what a failed scan left; a scan drops the
// selection of the table it replaces.
void Form1Test::tableSaysWhatItShows()
{
    const QString one = m_dir->filePath(u"one"_s);
    m_form->Dir1()->SetNativePath(Fixture::Native(one));
    m_form->Command3()->click();
    const QString says = u"Headers of %1: 2 files"_s.arg(Shown(one));
    QCOMPARE(m_form->G()->accessibleDescription(), says);
    QVERIFY(m_form->G()->horizontalHeader()->toolTip().contains(says));

    m_form->G()->selectAll();
    QVERIFY(m_form->G()->selectionModel()->hasSelection());
    m_form->Command3()->click();
    QVERIFY(!m_form->G()->selectionModel()->hasSelection());

    // A scan that stops at a file names the folder and that file.
    {
        // Removed after the listing, just before its open.
        m_form->SetFileOpener(Fixture::Opener([&one](const QByteArray& path) {
            if (path.endsWith("b.3dz"))
                QFile::remove(QDir(one).filePath(u"b.3dz"_s));
        }));
        MessageCatcher catcher;
        m_form->Command3()->click();
        QCOMPARE(catcher.Texts().size(), 1);
    }
    const QString stopped = m_form->G()->accessibleDescription();
    QVERIFY2(stopped.startsWith(
                 u"Headers of %1: the scan stopped at “b.3dz”: Cannot open"_s.arg(Shown(one))),
             qPrintable(stopped));
    QVERIFY2(stopped.endsWith(u"the header of the file before it is shown."_s),
             qPrintable(stopped));
    QVERIFY(m_form->G()->horizontalHeader()->toolTip().contains(u"“b.3dz”"_s));

    QVERIFY(QDir(one).removeRecursively());
    MessageCatcher catcher;
    m_form->Command3()->click();
    QCOMPARE(catcher.Texts().size(), 1);
    QCOMPARE(m_form->G()->accessibleDescription(),
             u"Cannot read the folder “%1”: %2. The table is now empty."_s.arg(
                 Shown(one), Fixture::MissingFolderReason()));
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles}));
}

// Through Qt's accessibility interfaces, as a screen reader asks: the window
// is a window, the hidden controls are invisible and offer no items, and the
// folder list's items say their level and which one is open.
void Form1Test::whatAssistiveToolsAreTold()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u"Orvanel"_s);
    // The tree holds the controls shown, and none of the hidden ones.
    QList<QObject*> children;
    for (int child = 0; child < window->childCount(); ++child) {
        QCOMPARE(window->indexOfChild(window->child(child)), child);
        children << window->child(child)->object();
    }
    QCOMPARE(children, (QList<QObject*>{m_form->G(), m_form->Dir1(), m_form->Command3()}));

    m_form->Dir1()->SetNativePath(Fixture::Native(m_dir->filePath(u"one"_s)));
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(2));
    for (QWidget* hidden :
         {static_cast<QWidget*>(m_form->F()), static_cast<QWidget*>(m_form->Text1()),
          static_cast<QWidget*>(m_form->Command1()), static_cast<QWidget*>(m_form->Command2())}) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(hidden);
        QVERIFY(control);
        QVERIFY2(control->state().invisible, qPrintable(hidden->objectName()));
        for (int child = 0; child < control->childCount(); ++child) {
            QVERIFY2(control->child(child)->state().invisible ||
                         control->child(child)->role() != QAccessible::ListItem,
                     qPrintable(hidden->objectName()));
        }
    }

    const DirModel* folders = m_form->Dir1()->Folders();
    const int open = folders->OpenRow();
    QCOMPARE(folders->index(open).data(Qt::AccessibleDescriptionRole).toString(),
             u"level %1, the open folder"_s.arg(open + 1));
    QCOMPARE(folders->index(0).data(Qt::AccessibleDescriptionRole).toString(),
             u"level 1, a folder above the open one"_s);
    QVERIFY(m_form->G()->isVisible());
    QVERIFY(!QAccessible::queryAccessibleInterface(m_form->G())->state().invisible);

    // The open folder is the list's current item; it is told as focused only
    // while the list has the keyboard focus, as one object has it at a time.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_form->Dir1());
    QVERIFY(list);
    QCOMPARE(list->childCount(), folders->rowCount());
    QAccessibleInterface* item = list->child(open);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name), u"one"_s);
    QCOMPARE(item->text(QAccessible::Description), u"level %1, the open folder"_s.arg(open + 1));
    QCOMPARE(list->indexOfChild(item), open);
    QCOMPARE(item->parent(), list);
    QVERIFY(item->state().selected);
    m_form->activateWindow();
    m_form->G()->setFocus();
    QTRY_VERIFY(m_form->G()->hasFocus());
    QVERIFY(!item->state().focused);
    QVERIFY(!list->focusChild());
    m_form->Dir1()->setFocus();
    QTRY_VERIFY(m_form->Dir1()->hasFocus());
    QVERIFY(item->state().focused);
    QCOMPARE(list->focusChild(), item);
    QVERIFY(!list->child(0)->state().focused);
    QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);

    // A new listing has new items; the old ones say they are gone.
    m_form->Dir1()->SetNativePath(Fixture::Native(m_dir->filePath(u"two"_s)));
    QVERIFY(!item->isValid());
    QAccessibleInterface* two = list->child(folders->OpenRow());
    QCOMPARE(two->text(QAccessible::Name), u"two"_s);
}

void Form1Test::vanishedFolderKeepsThePath()
{
    DirList* dirs = m_form->Dir1();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const QModelIndex two = Entry(*dirs, u"two"_s);
    QVERIFY(QDir(m_dir->filePath(u"two"_s)).removeRecursively());
    QSignalSpy changes(dirs, &DirList::folderChanged);
    MessageCatcher catcher;
    DoubleClick(dirs, two);
    QCOMPARE(catcher.Texts().size(), 1);
    QVERIFY2(catcher.Texts()[0].contains(Shown(m_dir->filePath(u"two"_s))),
             qPrintable(catcher.Texts()[0]));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(dirs->Path(), Shown(m_dir->path()));
    QCOMPARE(m_form->F()->Files().Path(), Shown(m_dir->path()));
}

namespace {

// How a user copies from a message box.
enum class CopyBy { Keys, Menu, X11Selection, PathAlone, WindowsBox };

// Triggers the action of the open context menu whose text starts so.
bool TriggerMenuItem(const QString& start)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        if (action->text().remove(u'&').startsWith(start) && action->isEnabled()) {
            action->trigger();
            menu->close();
            return true;
        }
    }
    menu->close();
    return false;
}

} // namespace

void Form1Test::messagesCopyAsTheyRead_data()
{
    QTest::addColumn<CopyBy>("by");
    QTest::newRow("Ctrl+A, Ctrl+C on the text") << CopyBy::Keys;
    QTest::newRow("Select All, Copy from its menu") << CopyBy::Menu;
    QTest::newRow("X11 selection of Ctrl+A") << CopyBy::X11Selection;
    QTest::newRow("the name alone, selected and copied") << CopyBy::PathAlone;
    QTest::newRow("Ctrl+C on the box, as on Windows") << CopyBy::WindowsBox;
}

// What a user copies from a message, and what a screen reader is told, is
// the sentence as it reads: a name with a space keeps its space, with none
// of the characters that hold it on one line.
void Form1Test::messagesCopyAsTheyRead()
{
    QFETCH(CopyBy, by);
    const QString folder = m_dir->filePath(u"my models"_s);
    QVERIFY(Populate(folder, {{"a.3dz", "AY"}, {"b.3dz", "BEE"}}));
    const QString failing = Shown(QDir(folder).filePath(u"b.3dz"_s));
    m_form->Dir1()->SetNativePath(Fixture::Native(folder));
    m_form->SetFileOpener(Fixture::Opener([&folder](const QByteArray& path) {
        if (path.endsWith("b.3dz"))
            QFile::remove(QDir(folder).filePath(u"b.3dz"_s));
    }));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QClipboard::Mode mode =
        by == CopyBy::X11Selection ? QClipboard::Selection : QClipboard::Clipboard;

    QString reads, skipped, accessibleText, labelName;
    bool menuHad = true; // the context menu had Select All, then Copy enabled
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<WarningBox*>(QApplication::activeModalWidget());
        if (!box || QApplication::activePopupWidget())
            return;
        answer.stop();
        reads = box->text().remove(QChar(0x2060)).replace(QChar(0x00A0), u' ');
        accessibleText = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value);
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        labelName = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        const bool selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        if (by != CopyBy::WindowsBox && !selectable)
            skipped = u"the style shows the message as text that cannot be selected"_s;
        else if (by == CopyBy::X11Selection && !clipboard->supportsSelection())
            skipped = u"the system has no selection of its own"_s;
#ifndef Q_OS_WIN
        else if (by == CopyBy::WindowsBox)
            skipped = u"only Windows copies the whole box"_s;
#endif
        // Keys go to the box as it has the focus, never to the window below.
        box->activateWindow();
        const auto focused = [box] {
            return box->isActiveWindow() && QApplication::focusWidget() &&
                   QApplication::focusWidget()->window() == box;
        };
        if (!QTest::qWaitFor(focused))
            skipped = u"the box was not made the active window"_s;
        if (skipped.isEmpty()) {
            const QPoint middle = label->rect().center();
            switch (by) {
            case CopyBy::Keys:
            case CopyBy::X11Selection:
                QTest::mouseClick(label, Qt::LeftButton, {}, middle);
                QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
                if (by == CopyBy::Keys)
                    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                break;
            case CopyBy::Menu: {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, middle,
                                       label->mapToGlobal(middle));
                QCoreApplication::sendEvent(label, &menu);
                menuHad = TriggerMenuItem(u"Select All"_s);
                QCoreApplication::sendEvent(label, &menu);
                menuHad = TriggerMenuItem(u"Copy"_s) && menuHad;
                break;
            }
            case CopyBy::PathAlone: {
                const QString shown = box->text();
                const qsizetype open = shown.indexOf(u'“');
                const qsizetype close = shown.indexOf(u'”', open);
                label->setSelection(int(open + 1), int(close - open - 1));
                QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
                break;
            }
            case CopyBy::WindowsBox:
                QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
                break;
            }
        }
        box->close();
    });
    answer.start();
    m_form->Command3()->click();
    QVERIFY(!reads.isEmpty());
    QVERIFY2(reads.contains(u"“%1”"_s.arg(failing)), qPrintable(reads));
    // A screen reader is given the sentence.
    QCOMPARE(accessibleText, reads);
    QCOMPARE(labelName, reads);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    QVERIFY(menuHad);
    // As pasted afterwards: a system may take a moment to offer the copy.
    switch (by) {
    case CopyBy::PathAlone:
        QTRY_COMPARE(clipboard->text(mode), failing);
        break;
    case CopyBy::WindowsBox:
        QTRY_VERIFY2(clipboard->text(mode).contains(reads), qPrintable(clipboard->text(mode)));
        break;
    default:
        QTRY_COMPARE(clipboard->text(mode), reads);
    }
}

// After a scan that stops far down the table, the failed row is in view
// and the current cell, and a copy of the table ends with it.
void Form1Test::failedRowInViewAndLastCopied()
{
    const QString folder = m_dir->filePath(u"many"_s);
    QList<std::pair<QByteArray, QByteArray>> files;
    for (int i = 1; i <= 314; ++i)
        files.append(
            {QByteArray("f%1.3dz").replace("%1", QByteArray::number(i).rightJustified(3, '0')),
             "HDR"});
    QVERIFY(Populate(folder, files));
    m_form->Dir1()->SetNativePath(Fixture::Native(folder));
    m_form->SetFileOpener(Fixture::Opener([&folder](const QByteArray& path) {
        if (path.endsWith("f160.3dz"))
            QFile::remove(QDir(folder).filePath(u"f160.3dz"_s));
    }));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    Grid* grid = m_form->G();
    {
        MessageCatcher catcher;
        m_form->Command3()->click();
        QCOMPARE(catcher.Texts().size(), 1);
    }
    QCOMPARE(grid->Rows(), 315);
    QCOMPARE(grid->FailedRow(), 160);
    const QModelIndex current = grid->currentIndex();
    QCOMPARE(current.row(), 159);
    QCOMPARE(current.column(), 0);
    QCOMPARE(current.data().toString(), u"f160.3dz"_s);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(current)));
    QVERIFY(grid->selectionModel()->selectedIndexes().isEmpty());

    const QStringList lines = grid->AllText().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 161);
    QVERIFY2(lines.constLast().startsWith(u"f160.3dz\t#SCAN STOPPED HERE: "_s),
             qPrintable(lines.constLast()));
}

void Form1Test::filter_data()
{
    QTest::addColumn<QStringList>("searches");
    QTest::addColumn<QList<int>>("shownRows");

    // The filter's rules are tst_grid's; this is the wiring: the hidden text
    // box and buttons reach the table.
    QTest::newRow("keeps xABCy, hides AB") << QStringList{u"abc"_s} << QList<int>{1, 5};
}

void Form1Test::filter()
{
    QFETCH(QStringList, searches);
    QFETCH(QList<int>, shownRows);

    const QString folder = m_dir->filePath(u"filter"_s);
    QVERIFY(Populate(folder, {{"n1.3dz", "xABCy"},
                              {"n2.3dz", "AB"},
                              {"n3.3dz", ""},
                              {"n4.3dz", "ZZ"},
                              {"n5.3dz", "abcd"}}));
    m_form->Dir1()->SetNativePath(Fixture::Native(folder));
    m_form->Command3()->click();
    QCOMPARE(m_form->G()->Rows(), 6);

    // The hidden controls, reached by their names as nothing shows them.
    auto* text1 = m_form->findChild<QLineEdit*>(u"Text1"_s);
    auto* search = m_form->findChild<QPushButton*>(u"Command1"_s);
    auto* restore = m_form->findChild<QPushButton*>(u"Command2"_s);
    QVERIFY(text1 && search && restore);

    // The scan kept the title row's height as the standard one.
    Grid* grid = m_form->G();
    const int standard = grid->RowHeight(0);
    grid->SetRowHeight(0, standard + 30);
    for (const QString& text : searches) {
        text1->setText(text);
        search->click();
    }
    QCOMPARE(grid->RowHeight(0), standard + 30);
    QList<int> shown;
    for (int row = 1; row < grid->Rows(); ++row)
        if (grid->RowHeight(row) > 0)
            shown << row;
    QCOMPARE(shown, shownRows);
    grid->UpdateShownRows();
    QCOMPARE(grid->model()->rowCount(), int(shownRows.size()));

    restore->click();
    for (int row = 0; row < grid->Rows(); ++row)
        QCOMPARE(grid->RowHeight(row), standard);
    grid->UpdateShownRows();
    QCOMPARE(grid->model()->rowCount(), 5);
}

// Clicks that the system queued while a scan held the window's thread are
// dropped when they come through after it, not run as scans of their own;
// a click after the scan still scans.
void Form1Test::inputDuringAScanIsDropped()
{
    m_form->Dir1()->SetNativePath(Fixture::Native(m_dir->filePath(u"one"_s)));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QPushButton* button = m_form->Command3();
    const QPoint centre = button->rect().center();
    bool queued = false;
    // Each scan opens a.3dz once.
    int scans = 0;
    m_form->SetFileOpener(Fixture::Opener([&](const QByteArray& path) {
        scans += path.endsWith("a.3dz");
        if (std::exchange(queued, true))
            return;
        // The scan takes a while; meanwhile the user clicks twice more.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        for (int click = 0; click < 2; ++click) {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    button, new QMouseEvent(type, QPointF(centre),
                                            button->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                             : Qt::NoButton,
                                            Qt::NoModifier));
            }
        }
    }));
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    QVERIFY(queued);
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    QCOMPARE(scans, 1);

    // A click after the scan scans.
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    QCOMPARE(scans, 2);
}

// A close asked for while a scan held the thread, a scan that then fails,
// closes the window once the message is read.
void Form1Test::closeDuringAFailedScanIsKept()
{
    const QString one = m_dir->filePath(u"one"_s);
    m_form->Dir1()->SetNativePath(Fixture::Native(one));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QWindow* window = m_form->windowHandle();
    m_form->SetFileOpener(Fixture::Opener([&](const QByteArray& path) {
        if (!path.endsWith("b.3dz"))
            return;
        // Queued as the system queues it.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window);
        QFile::remove(QDir(one).filePath(u"b.3dz"_s));
    }));
    MessageCatcher catcher;
    m_form->Command3()->click();
    QCOMPARE(catcher.Texts().size(), 1);
    QTRY_VERIFY(!m_form->isVisible());
}

namespace {

// Counts the paints that reach each of the given widgets.
class PaintCounter final : public QObject
{
    Q_OBJECT

public:
    explicit PaintCounter(QList<QWidget*> widgets) : m_widgets(std::move(widgets))
    {
        m_paints.fill(0, m_widgets.size());
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    QList<int> Paints() const { return m_paints; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (const qsizetype i = m_widgets.indexOf(watched); i >= 0)
                ++m_paints[i];
        return false;
    }

private:
    QList<QWidget*> m_widgets;
    QList<int> m_paints;
};

} // namespace

// A scan changes the table: the table is painted with its rows, and the
// folder list, which the scan leaves as it is, is not repainted.
void Form1Test::aScanRepaintsTheTableAlone()
{
    m_form->Dir1()->SetNativePath(Fixture::Native(m_dir->filePath(u"one"_s)));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const auto settle = [] {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    };
    settle();
    const PaintCounter counter({m_form->G()->viewport(), m_form->Dir1()->viewport()});
    m_form->Command3()->click();
    settle();
    QCOMPARE(Cells(*m_form->G()),
             (QList<QStringList>{titles, {u"a.3dz"_s, u"AY"_s}, {u"b.3dz"_s, u"BEE"_s}}));
    const QList<int> paints = counter.Paints();
    QVERIFY2(paints.at(0) >= 1, "the table was not painted after the scan");
    QCOMPARE(paints.at(1), 0);
}

// A message at the start stands over the window, also where a window manager
// places the window after it is shown (the test runs once more so, under
// Xvfb with openbox).
void Form1Test::startMessageStandsOverTheWindow()
{
    m_form->ReportWhenShown(Failure(u"Cannot start in “gone”: No such file or directory."_s));
    QRect box;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box = shown->frameGeometry();
            shown->close();
        }
    });
    watch.start();
    m_form->show();
    QTRY_VERIFY_WITH_TIMEOUT(!box.isNull(), 10000);
    // Over the window where it stays: a window manager places the window
    // before it shows it, and the test waits until the place has reached Qt,
    // should it come later.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const auto where = [&] {
        const QRect window = m_form->frameGeometry();
        return u"window %1,%2 %3x%4, message %5,%6 %7x%8"_s.arg(window.x())
            .arg(window.y())
            .arg(window.width())
            .arg(window.height())
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height());
    };
    QTRY_VERIFY2(m_form->frameGeometry().contains(box.center()), qPrintable(where()));
}

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
