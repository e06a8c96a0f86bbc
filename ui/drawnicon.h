#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>

#include <functional>
#include <map>
#include <tuple>

// An icon whose drawings are made one size at a time, when a size is first
// asked for, where Qt's own engine takes every drawing as the icon is made.
// A size between two drawings is the next larger one scaled down; a mode
// other than Normal is the style's look of the drawing.
class DrawnIcon final : public QIconEngine
{
public:
    using Draw = std::function<QPixmap(int side)>;

    // `sides`: the sizes there are drawings for, ascending.
    DrawnIcon(QList<int> sides, Draw draw);

    QIconEngine* clone() const override { return new DrawnIcon(*this); }
    QString key() const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;

private:
    // The smallest side at least as large as asked, else the largest.
    int Fitting(const QSize& size) const;

    QList<int> m_sides;
    Draw m_draw;
    std::map<int, QPixmap> m_drawings;
    // What was shown, by device size, mode and scale (in thousandths): a list
    // paints its icons at every repaint.
    std::map<std::tuple<int, int, int, int>, QPixmap> m_shown;
};
