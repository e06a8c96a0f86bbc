/*
 * Serves an icon at any size and scale from square drawings that are made on first use. Both
 * pixmap and paint end in scaledPixmap, which looks in m_shown for the finished pixmap, then in
 * m_drawings for the drawing, and calls m_draw only when both lack it. Neither map ever drops an
 * entry.
 */
#include "drawnicon.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

DrawnIcon::DrawnIcon(QList<int> sides, Draw draw)
    : m_sides(std::move(sides)), m_draw(std::move(draw))
{}

QString DrawnIcon::key() const
{
    return QStringLiteral("DrawnIcon");
}

QList<QSize> DrawnIcon::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const int side : m_sides)
        sizes << QSize(side, side);
    return sizes;
}

QSize DrawnIcon::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = Fitting(size);
    // A request that isn't square keeps its shape: with a side of 32, 20x10 stays 20x10.
    return QSize(side, side).boundedTo(size);
}

QPixmap DrawnIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap DrawnIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    const QSize device = size * scale;
    // A miss inserts a null pixmap, which marks the entry as not made yet. The reference stays
    // valid to the end because a std::map doesn't move its entries.
    QPixmap& shown = m_shown[{device.width(), device.height(), int(mode), qRound(scale * 1000)}];
    if (!shown.isNull())
        return shown;
    const int side = Fitting(device);
    auto drawing = m_drawings.find(side);
    if (drawing == m_drawings.end())
        drawing = m_drawings.emplace(side, m_draw(side)).first;
    QPixmap pixmap = drawing->second;
    // Drawings are only ever scaled down: a 32 drawing becomes 24 for a device size of 24, but
    // stays 32 for 64.
    if (pixmap.size() != device && !pixmap.isNull())
        pixmap = pixmap.scaled(device.boundedTo(pixmap.size()), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    if (mode != QIcon::Normal && !pixmap.isNull()) {
        QStyleOption option;
        option.palette = QApplication::palette();
        pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    pixmap.setDevicePixelRatio(scale);
    shown = pixmap;
    return shown;
}

void DrawnIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device()->devicePixelRatioF();
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

int DrawnIcon::Fitting(const QSize& size) const
{
    const int wanted = std::max(size.width(), size.height());
    for (const int side : m_sides)
        if (side >= wanted)
            return side;
    // Without sides the answer is 0, which scaledPixmap passes on to m_draw.
    return m_sides.isEmpty() ? 0 : m_sides.back();
}
