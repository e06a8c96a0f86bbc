// Any two names' bytes: the text the window shows for each holds no
// control, format or direction character, nothing that draws nothing, and
// no half of a surrogate pair; two different names never show alike; and a
// path shortened for a message keeps within its length and cuts no
// character (grapheme cluster) in two.

#include "elidedtext.h"
#include "fuzzinput.h"
#include "nativename.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// What must not reach the screen as it is: it draws nothing, breaks the
// line, or reorders the text around it.
bool Hidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        break;
    }
    switch (QChar::direction(c)) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
    case QChar::DirB:
    case QChar::DirS:
        return true;
    default:
        break;
    }
    // Default-ignorable characters outside the format category: the
    // combining grapheme joiner, Hangul fillers, variation selectors.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

void CheckShown(QByteArrayView name, const QString& shown)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, shown[i + 1]);
            Require(!Hidden(code), "nothing hidden in a shown name", name, shown, uint(code));
            ++i;
            continue;
        }
        Require(!Hidden(c.unicode()), "nothing hidden in a shown name", name, shown,
                uint(c.unicode()));
    }
}

bool AtGrapheme(const QString& text, qsizetype at)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.setPosition(at);
    return boundaries.isAtBoundary();
}

void CheckElided(const QString& path, qsizetype longest)
{
    const QString shown = ElidedMiddle(path, longest);
    if (path.size() <= longest) {
        Require(shown == path, "a short path stays whole", path, shown);
        return;
    }
    Require(shown.size() <= longest + 1, "an elided path within its length", path, shown,
            shown.size());
    // The head and the tail are the path's own, each cut at a boundary; the
    // path may hold an ellipsis of its own.
    bool split = false;
    for (qsizetype at = 0; at < shown.size() && !split; ++at) {
        const qsizetype tail = shown.size() - at - 1;
        split = shown[at] == u'…' && path.startsWith(shown.left(at)) &&
                path.endsWith(shown.right(tail)) && AtGrapheme(path, at) &&
                AtGrapheme(path, path.size() - tail);
    }
    Require(split, "an elided path is its head and tail, no character cut in two", path, shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView a = input.Take();
    const QByteArrayView b = input.Rest();
    const QString shownA = DisplayName(a);
    const QString shownB = DisplayName(b);
    CheckShown(a, shownA);
    CheckShown(b, shownB);
    if (a != b)
        Require(shownA != shownB, "two names never show alike", a, b, shownA);
    // The length that messages show, and one that the input chooses.
    CheckElided(shownB, 80);
    CheckElided(shownB, a.isEmpty() ? 0 : uint8_t(a.front()));
    return 0;
}
