#pragma once

#include <QStyledItemDelegate>

// Draws an item as the style does, then, on the item that has the keyboard
// focus, a 2-pixel frame in the highlight colour: some styles mark the
// focused item with no more than a faint dotted line, or not at all.
class FocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
