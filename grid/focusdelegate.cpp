#include "focusdelegate.h"

#include <QPainter>
#include <QStyle>

void FocusDelegate::MirrorForLayout(QStyleOptionViewItem& option)
{
    if (option.direction != Qt::RightToLeft || option.text.isRightToLeft())
        return;
    option.displayAlignment = QStyle::visualAlignment(Qt::RightToLeft, option.displayAlignment);
    if (option.decorationPosition == QStyleOptionViewItem::Left)
        option.decorationPosition = QStyleOptionViewItem::Right;
    else if (option.decorationPosition == QStyleOptionViewItem::Right)
        option.decorationPosition = QStyleOptionViewItem::Left;
    option.direction = Qt::LeftToRight;
    option.textElideMode = Qt::ElideLeft;
}

void FocusDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    MirrorForLayout(*option);
}

void FocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_HasFocus))
        return;
    // Two lines, each of a colour that stands out from one side: the dark
    // outer one from the view's white around the item, the inner one from
    // the item's selection or background. One light line on the selection
    // alone was lost against a list's white, which shows around its items.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QRectF rect(option.rect);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(palette.color(QPalette::Active, QPalette::Text), 1));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->setPen(QPen(
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Highlight),
        1));
    painter->drawRect(rect.adjusted(1.5, 1.5, -1.5, -1.5));
    painter->restore();
}
