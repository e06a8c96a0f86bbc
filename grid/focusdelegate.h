#pragma once

#include <QStyledItemDelegate>

// Draws an item as the style does, then, on the item that has the keyboard
// focus, a frame of two lines, dark outside and light or highlighted inside:
// some styles mark the focused item with no more than a faint dotted line, or
// not at all.
class FocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
