#include "bandedscrollbar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <vector>

namespace {

constexpr int bandDeviceRows = 64;
// Room around a band, in device pixels. Drawn in place, a line that ends at
// the scroll bar's edge goes on past it, where it is clipped; it would lose
// its last pixel at an image's edge.
constexpr int marginDevicePixels = 8;
// The raster engine does a fill of fewer than 96 rows on the calling thread.
static_assert(bandDeviceRows + 2 * marginDevicePixels < 96);

bool Opaque(const QImage& image, const QRect& part)
{
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + part.left();
        if (!std::all_of(line, line + part.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; }))
            return false;
    }
    return true;
}

// The part of a band image that is shown, in its pixels.
QRect Shown(const QImage& band)
{
    return QRect(marginDevicePixels, marginDevicePixels, band.width() - 2 * marginDevicePixels,
                 band.height() - 2 * marginDevicePixels);
}

} // namespace

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

BandedScrollBar::~BandedScrollBar() = default;

void BandedScrollBar::paintEvent(QPaintEvent* event)
{
    m_lastPaintBands = 0;
    if (!PaintInBands(event->rect()))
        QScrollBar::paintEvent(event);
}

QImage BandedScrollBar::Band(const QStyleOptionSlider& option, int top, int rows, int scale) const
{
    // The band's rows and a margin all round; its pixels start at
    // (marginDevicePixels, marginDevicePixels).
    QImage band(width() * scale + 2 * marginDevicePixels, rows * scale + 2 * marginDevicePixels,
                QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(scale);
    band.fill(Qt::transparent);
    QPainter painter(&band);
    // What a painter on the widget starts with.
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setFont(QFont(font(), this));
    const qreal margin = qreal(marginDevicePixels) / scale;
    painter.translate(margin, margin - top);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    return band;
}

bool BandedScrollBar::PaintInBands(const QRect& area)
{
    // At rest, the scroll bar's own paint marks no part as hovered or
    // pressed, and the options are those below; else they depend on state
    // only the scroll bar knows.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        return false;
    // Bands at whole device pixels, drawn as exactly as in place: the scale
    // must be a power of two.
    const qreal ratio = devicePixelRatioF();
    const int scale = int(ratio);
    if (qreal(scale) != ratio || (scale != 1 && scale != 2 && scale != 4) ||
        height() * scale < bandDeviceRows + bandDeviceRows / 2)
        return false;

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const int bandRows = bandDeviceRows / scale;
    const int first = std::max(area.top(), 0) / bandRows * bandRows;
    const int end = std::min(area.bottom() + 1, height());
    std::vector<QImage> bands;
    for (int top = first; top < end; top += bandRows) {
        QImage band = Band(option, top, std::min(bandRows, height() - top), scale);
        if (!Opaque(band, Shown(band)))
            return false;
        bands.push_back(std::move(band));
    }
    QPainter painter(this);
    for (size_t at = 0; at < bands.size(); ++at) {
        const QRect shown = Shown(bands[at]);
        painter.drawImage(QRectF(0, first + int(at) * bandRows, qreal(shown.width()) / scale,
                                 qreal(shown.height()) / scale),
                          bands[at], shown);
    }
    m_lastPaintBands = int(bands.size());
    return true;
}
