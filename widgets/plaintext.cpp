/*
 * Prepares text for Qt's tooltips and message boxes, and maps a range of the prepared message back
 * to the original. KeepWhole builds the altered text together with a position table; MessagePart
 * rebuilds both from the same message and looks up the range's two ends.
 */
#include "plaintext.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

QString PlainToolTip(const QString& text)
{
    // Wrapped in markup, an empty text would no longer be empty and would show a blank tooltip.
    if (text.isEmpty())
        return text;
    return u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

namespace {

// KeptWhole's text, and for each of its positions (and its end) the position
// of the message it stands at: a word joiner stands at the character after
// it.
struct Kept
{
    QString text;
    QList<qsizetype> messageAt;
};

Kept KeepWhole(const QString& message)
{
    constexpr char16_t wordJoiner = 0x2060;
    Kept kept;
    kept.text.reserve(message.size() * 2);
    kept.messageAt.reserve(message.size() * 2 + 1);
    // Stepping by grapheme keeps a joiner from separating a letter from its combining marks.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, message);
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QStringView character = QStringView(message).sliced(start, end - start);
        const bool opens = character == u"\u201C";
        const bool closes = character == u"\u201D";
        // “ab” becomes “, joiner, a, joiner, b, joiner, ”, with positions 0, 1, 1, 2, 2, 3, 3 and
        // the end, 4.
        if (quoted || closes) {
            kept.text += QChar(wordJoiner);
            kept.messageAt += start;
        }
        kept.text += character == u" " && quoted ? QStringView(u"\u00A0") : character;
        for (qsizetype at = start; at < end; ++at)
            kept.messageAt += at;
        if (opens)
            quoted = true;
        else if (closes)
            quoted = false;
    }
    // The extra entry makes the text's size a valid index, even for an empty message.
    kept.messageAt += message.size();
    return kept;
}

} // namespace

QString KeptWhole(const QString& message)
{
    return KeepWhole(message).text;
}

QString MessagePart(const QString& message, qsizetype start, qsizetype length)
{
    const Kept kept = KeepWhole(message);
    const qsizetype last = kept.text.size();
    const qsizetype from = kept.messageAt[std::clamp<qsizetype>(start, 0, last)];
    const qsizetype to = kept.messageAt[std::clamp<qsizetype>(start + length, 0, last)];
    return message.mid(from, std::max<qsizetype>(to - from, 0));
}
