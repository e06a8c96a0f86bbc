/*
 * Checks that a scroll bar which can paint itself in bands gives the same pixels as a plain
 * QScrollBar. Most of the work is done on a pair of bars set up alike in one window: the window is
 * shown, both bars are grabbed to images and the images are compared. The band count of the last
 * paint tells which way the banded bar went: more than one where bands are expected, zero where it
 * must leave the drawing to QScrollBar. The last test has no plain bar to compare with and looks
 * at the vertical scroll bar inside a Grid.
 */
#include "bandedscrollbar.h"
#include "grid.h"
#include "imagecompare.h"

#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class BandedScrollBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksAsTheStyleDrawsIt_data();
    void looksAsTheStyleDrawsIt();
    void pressedIsDrawnByTheScrollBar();
    void notOpaqueIsDrawnByTheScrollBar();
    void theTableHasOne();

private:
    // Bands are expected at a device pixel ratio of exactly 1 or 2. At 1.25, say, the pixels must
    // still match, but the comparison test then wants a band count of zero.
    static bool BandsExpected(const QWidget& widget)
    {
        const qreal ratio = widget.devicePixelRatioF();
        return ratio == 1.0 || ratio == 2.0;
    }
};

namespace {

// A scroll bar of each kind, set up alike, side by side in one window.
struct Pair
{
    // The style is not owned by the bars, since QWidget::setStyle takes no ownership. It must
    // outlive the pair, so the tests declare it first. A null style leaves the application's own.
    Pair(Qt::Orientation orientation, QSize size, QStyle* style)
        : banded(orientation, &window), plain(orientation, &window)
    {
        // Away from the pointer, which would make a part of either look hovered.
        window.setGeometry(200, 200, 2 * size.width() + 60, size.height() + 40);
        // For bars 17 wide the window is 94 wide: the banded bar covers 20 to 37 and the plain one
        // 57 to 74, with 20 pixels free on either side of both.
        banded.move(20, 20);
        plain.move(size.width() + 40, 20);
        // The cast gives both list entries one type, without which the list could not be deduced.
        for (QScrollBar* bar : {static_cast<QScrollBar*>(&banded), &plain}) {
            if (style)
                bar->setStyle(style);
            bar->resize(size);
            bar->setRange(0, 1000);
            bar->setPageStep(40);
        }
    }
    void Set(const std::function<void(QScrollBar&)>& change)
    {
        change(banded);
        change(plain);
    }
    bool Show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // The window must stay declared before the bars. It is then built before they take it as their
    // parent, and destroyed after them; the other way round it would delete children that are
    // members, not heap objects.
    QWidget window;
    BandedScrollBar banded;
    QScrollBar plain;
};

// Empty when the images match, so callers test for emptiness and print the rest.
QString Compare(const QImage& banded, const QImage& plain, const QString& name)
{
    const QString where = SavedDifference(banded, plain, u"orvanel-scrollbar"_s,
                                          name + u"-banded.png"_s, name + u"-plain.png"_s);
    return where.isEmpty() ? where : u"the scroll bars differ; "_s + where;
}

} // namespace

void BandedScrollBarTest::looksAsTheStyleDrawsIt_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("banded");

    // Windows Vista's style is there on Windows alone.
    for (const QString& style : {u"fusion"_s, u"windows"_s, u"windowsvista"_s}) {
        const auto row = [&style](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", name, qPrintable(style));
        };
        row("at the top") << style << Qt::Vertical << 0 << true << true << true;
        row("in the middle") << style << Qt::Vertical << 517 << true << true << true;
        row("at the end") << style << Qt::Vertical << 1000 << true << true << true;
        row("disabled") << style << Qt::Vertical << 300 << false << true << true;
        row("window not active") << style << Qt::Vertical << 300 << true << false << true;
        // Too low for a fill to reach the thread pool.
        row("horizontal") << style << Qt::Horizontal << 300 << true << true << false;
    }
}

// In bands or not, the pixels are the scroll bar's own.
void BandedScrollBarTest::looksAsTheStyleDrawsIt()
{
    QFETCH(QString, style);
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, value);
    QFETCH(bool, enabled);
    QFETCH(bool, active);
    QFETCH(bool, banded);

    const std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
    if (!theStyle)
        QSKIP(qPrintable(u"no style "_s + style));
    // The vertical bar is tall enough for bands to be expected, the horizontal one only 17 pixels
    // high.
    const QSize size = orientation == Qt::Vertical ? QSize(17, 521) : QSize(300, 17);
    Pair bars(orientation, size, theStyle.get());
    bars.Set([&](QScrollBar& bar) {
        bar.setValue(value);
        bar.setEnabled(enabled);
    });
    QVERIFY(bars.Show());
    QWidget other;
    if (active) {
        bars.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bars.window));
    } else {
        // Activating a second window takes the active state away from the bars' window, so both
        // bars are drawn with their inactive look.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    // The count is read straight after the grab that paints the bar, before anything else can make
    // it paint again.
    const QImage inBands = bars.banded.grab().toImage();
    const int bands = bars.banded.LastPaintBands();
    const QImage plain = bars.plain.grab().toImage();
    if (banded && BandsExpected(bars.banded))
        QVERIFY2(bands > 1, "the scroll bar did not paint in bands");
    else
        QCOMPARE(bands, 0);
    const QString difference = Compare(inBands, plain, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// With the slider held down, the sunken look is the scroll bar's to draw.
void BandedScrollBarTest::pressedIsDrawnByTheScrollBar()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"fusion"_s));
    QVERIFY(fusion);
    Pair bars(Qt::Vertical, QSize(17, 521), fusion.get());
    QVERIFY(bars.Show());
    // The press must land on the slider itself: on the groove it would page instead of holding the
    // slider down. The option is filled by hand because QScrollBar::initStyleOption is protected,
    // and the style then tells where the slider lies.
    const auto press = [](QScrollBar& bar) {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        const QRect slider = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarSlider, &bar);
        QTest::mousePress(&bar, Qt::LeftButton, {}, slider.center());
    };
    press(bars.banded);
    QVERIFY(bars.banded.isSliderDown());
    // Grabbed while the button is still down; after the release the sunken look would be gone.
    const QImage pressed = bars.banded.grab().toImage();
    QCOMPARE(bars.banded.LastPaintBands(), 0);
    QTest::mouseRelease(&bars.banded, Qt::LeftButton);
    press(bars.plain);
    const QImage plain = bars.plain.grab().toImage();
    QTest::mouseRelease(&bars.plain, Qt::LeftButton);
    const QString difference = Compare(pressed, plain, u"pressed"_s);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

namespace {

// Draws a scroll bar as its slider alone, on nothing: what is beneath must
// show through.
class SliderOnlyStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    SliderOnlyStyle() : QProxyStyle(u"fusion"_s) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        // Other controls keep Fusion's drawing. For a scroll bar only the slider's rectangle is
        // filled, so the rest of the widget is left unpainted.
        if (control != CC_ScrollBar)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        painter->fillRect(subControlRect(control, option, SC_ScrollBarSlider, widget), Qt::darkRed);
    }
};

} // namespace

void BandedScrollBarTest::notOpaqueIsDrawnByTheScrollBar()
{
    SliderOnlyStyle style;
    Pair bars(Qt::Vertical, QSize(17, 521), &style);
    bars.Set([](QScrollBar& bar) {
        bar.setValue(500);
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, Qt::yellow);
        bar.setPalette(palette);
    });
    QVERIFY(bars.Show());
    const QImage shown = bars.banded.grab().toImage();
    QCOMPARE(bars.banded.LastPaintBands(), 0);
    const QImage plain = bars.plain.grab().toImage();
    // With the value at 500 of 1000 the slider is near the middle, so a pixel at the top is one
    // the style leaves alone. Yellow there proves that the background does show through, and that
    // the comparison below tests this case.
    QCOMPARE(plain.pixelColor(8, 2), QColor(Qt::yellow));
    const QString difference = Compare(shown, plain, u"not-opaque"_s);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void BandedScrollBarTest::theTableHasOne()
{
    Grid grid;
    grid.resize(300, 521);
    // Far more rows than fit in 521 pixels, so that the vertical scroll bar is needed and visible.
    grid.SetRows(200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    auto* bar = qobject_cast<BandedScrollBar*>(grid.verticalScrollBar());
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    // repaint() paints at once, where update() would only queue it, so the count below belongs to
    // a finished paint.
    bar->repaint();
    if (BandsExpected(*bar))
        QVERIFY(bar->LastPaintBands() > 1);
}

QTEST_MAIN(BandedScrollBarTest)
#include "tst_bandedscrollbar.moc"
