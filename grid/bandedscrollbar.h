#pragma once

#include <QScrollBar>

class QImage;
class QStyleOptionSlider;

// A scroll bar that, at rest, has the style draw it in bands of 64 device
// pixel rows, each into an image of its own, and shows the images. Qt's
// raster engine hands every fill of 96 rows or more (the groove's gradient,
// the slider's, their edges) to its thread pool in segments of 64 rows, and
// waits for them: a scroll bar as tall as the table spent most of its paint,
// after every scan, filter and scroll, waking threads. In bands each fill is
// done at once, and the paint takes about a third of the time.
//
// The look is the style's, to the pixel: the bands are drawn where the
// style would draw them, at whole device pixels, and are shown only when
// the style filled every pixel of them opaquely, so that nothing of what was
// beneath would have shown through. While the pointer is over the scroll bar
// or a button is down, at a scale other than 1, 2 or 4, under a style whose
// scroll bars fade in and out, or where a band is not opaque, the scroll bar
// draws itself as any other does.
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
