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

    // In a right-to-left layout a left-to-right text (a file name) stands at
    // the right of its cell, as every text does there, and a text too long
    // for the cell loses its start, its dots on the left, the side away from
    // where it stands. Laid out in the layout's direction instead, its dots
    // went to the left while the text lost its end on the right.
    static void MirrorForLayout(QStyleOptionViewItem& option);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
