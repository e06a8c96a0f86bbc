#pragma once

#include <QScrollBar>

class QImage;
class QStyleOptionSlider;

// A scroll bar that, at rest, has the style draw it into images of at most
// 64 device pixel rows each, and shows them. Qt's raster engine hands every
// fill of 96 rows or more (the groove's gradient, the slider's, their edges)
// to its thread pool in segments of 64 rows, and waits for them: at the
// table's height that made a scroll bar's paint twenty times that of one of
// 80 rows, 0.4 ms of every paint of the table after a scan, a filter or a
// scroll, most of it spent waking threads. In bands, each fill is done at
// once.
//
// The look is the style's, to the pixel: the bands are drawn where the
// style would draw them, at whole device pixels, and are shown only when
// the style filled every pixel of them opaquely, so that nothing of what was
// beneath would have shown through. While the pointer is over the scroll bar
// or a button is down, at a fractional scale, under a style whose scroll
// bars fade in and out, or where a band is not opaque, the scroll bar draws
// itself as any other does.
class BandedScrollBar final : public QScrollBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BandedScrollBar)

public:
    explicit BandedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~BandedScrollBar() override;

    // The bands the last paint showed; 0 when the scroll bar drew itself.
    int LastPaintBands() const { return m_lastPaintBands; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool PaintInBands(const QRect& area);
    QImage Band(const QStyleOptionSlider& option, int top, int rows, int scale) const;

    int m_lastPaintBands = 0;
};
