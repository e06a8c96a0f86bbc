/*
 * Turns plain strings into forms Qt widgets display literally or wrap only outside quotations.
 */
#include "plaintext.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

QString PlainToolTip(const QString& text)
{
    // The wrapper below would make an empty tooltip non-empty.
    if (text.isEmpty())
        return text;
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

QString KeptWhole(const QString& message)
{
    constexpr char16_t wordJoiner = 0x2060;
    QString kept;
    kept.reserve(message.size() * 2);
    // Whole graphemes keep a joiner from splitting surrogate pairs or parting a letter from its
    // accent.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, message);
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QStringView character = QStringView(message).sliced(start, end - start);
        const bool opens = character == u"\u201C";
        const bool closes = character == u"\u201D";
        // “ab” gets joiners before a, b and ”, but none before “, where a line may still break.
        if (quoted || closes)
            kept += QChar(wordJoiner);
        kept += character == u" " && quoted ? QStringView(u"\u00A0") : character;
        if (opens)
            quoted = true;
        else if (closes)
            quoted = false;
    }
    return kept;
}
