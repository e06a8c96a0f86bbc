#pragma once

#include "focusdelegate.h"

// The table's cells. A cell that is plain text on one line, fits its width
// and has no icon, check box or focus is drawn with one text layout: the
// style draws its background, and the text is drawn as the style would draw
// it, in the same place, colour and clip. The style's own way lays the text
// out three times (to place it, to elide it, to draw it); with thousands of
// rows shown after each scan and filter that is most of a paint. Every other
// cell, and every cell under a style whose items may be drawn otherwise, is
// drawn by the style (FocusDelegate).
class CellDelegate final : public FocusDelegate
{
    Q_OBJECT

public:
    using FocusDelegate::FocusDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Draws the cell the plain way and returns true, or draws nothing and
    // returns false where only the style's way draws it right.
    bool PaintPlainly(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const;
};
