#include "celldelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {

// Styles that draw a table's item as Qt's common style does: the panel
// through PE_PanelItemViewItem, then the text in the item's rectangle less
// the focus frame's margin, centred as its alignment says. A style sheet, or
// any other style, may draw items its own way.
bool DrawsItemsAsCommonStyle(const QStyle& style, const QString& name)
{
    if (style.inherits("QStyleSheetStyle"))
        return false;
    return name == u"fusion" || name == u"windows" || name == u"windowsvista";
}

} // namespace

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    if (!PaintPlainly(painter, option, index))
        FocusDelegate::paint(painter, option, index);
}

bool CellDelegate::PaintPlainly(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    constexpr QStyleOptionViewItem::ViewItemFeatures drawnByStyle =
        QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
        QStyleOptionViewItem::WrapText;
    const QString styleName = style ? style->name() : QString();
    if (!style || !DrawsItemsAsCommonStyle(*style, styleName) || (cell.features & drawnByStyle) ||
        cell.decorationPosition != QStyleOptionViewItem::Left ||
        (cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) || cell.text.isEmpty())
        return false;

    // As the style places the text: the whole item less the focus frame's
    // margin on either side, one line, centred as the alignment says.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(cell.direction);
    textOption.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
    QTextLayout layout(cell.text, cell.font);
    layout.setTextOption(textOption);
    // Kept after endLayout(), so that the draw below uses the glyphs shaped
    // here instead of itemizing and shaping the text a second time.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    // A text that must be elided, or that breaks into lines, is the style's.
    if (!oneLine || line.naturalTextWidth() > textRect.width())
        return false;

    // The panel: background, selection, hover, as the style draws them. The
    // common style draws nothing for a cell neither selected nor given a
    // background; the Windows Vista style may draw hover.
    if ((cell.state & QStyle::State_Selected) || cell.backgroundBrush.style() != Qt::NoBrush ||
        styleName == u"windowsvista") {
        QStyleOptionViewItem panel = cell;
        panel.text.clear();
        panel.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
    }

    QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QRect lineRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                               layout.boundingRect().size().toSize(), textRect);
    // The table paints its cells with a painter that clips nothing: that
    // painter gets its pen back and its clip turned off, which costs a
    // fraction of a save and a restore of its whole state. Any other gets
    // its state restored.
    const bool clipped = painter->hasClipping();
    const QPen pen = painter->pen();
    if (clipped)
        painter->save();
    painter->setClipRect(cell.rect, Qt::IntersectClip);
    painter->setPen(cell.palette.color(
        group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(textRect.x(), lineRect.top()));
    if (clipped) {
        painter->restore();
    } else {
        painter->setClipping(false);
        painter->setPen(pen);
    }
    return true;
}
