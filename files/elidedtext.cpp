/*
 * Shortens a text by joining its head and tail around an ellipsis, both cut at grapheme
 * boundaries.
 */
#include "elidedtext.h"

#include <QTextBoundaryFinder>

QString ElidedMiddle(const QString& text, qsizetype longest)
{
    if (text.size() <= longest)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // With longest 9 and a text of 20 units, half is 4: units 0–3 and 16–19 stay, 9 with the
    // ellipsis.
    const qsizetype half = longest / 2;
    boundaries.setPosition(half);
    const qsizetype headEnd = boundaries.isAtBoundary() ? half : boundaries.toPreviousBoundary();
    boundaries.setPosition(text.size() - half);
    const qsizetype tailStart =
        boundaries.isAtBoundary() ? text.size() - half : boundaries.toNextBoundary();
    if (headEnd < 0 || tailStart < 0 || tailStart <= headEnd)
        return text;
    return text.left(headEnd) + u'…' + text.mid(tailStart);
}
