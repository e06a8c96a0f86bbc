// Any two names' bytes: the text the window shows for each holds no
// control, format or direction character, nothing that draws nothing, and
// no half of a surrogate pair; it reads back, mark by mark, as exactly the
// name's bytes, and two different names never show alike; and a
// path shortened for a message keeps within its length and cuts no
// character (grapheme cluster) in two.

#include "elidedtext.h"
#include "fuzzinput.h"
#include "nativename.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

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
    // Unicode's Default_Ignorable_Code_Point, whole (DerivedCoreProperties):
    // these draw nothing, assigned or not.
    static constexpr std::pair<char32_t, char32_t> ignorable[] = {
        {0x00AD, 0x00AD},  {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},  {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},  {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},  {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF}};
    return std::any_of(std::begin(ignorable), std::end(ignorable),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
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

int HexDigit(char32_t c)
{
    if (c >= u'0' && c <= u'9')
        return int(c - u'0');
    if (c >= u'A' && c <= u'F')
        return int(c - u'A') + 10;
    return -1;
}

// QString::fromUcs4 would take a U+FEFF at the start for a byte-order mark.
QByteArray Utf8Of(char32_t c)
{
    return QStringView(QChar::fromUcs4(c)).toUtf8();
}

// The name that a shown text stands for, read as a user reads the marks:
// `\xHH` a byte, `\u{H…}` a character; a run of backslashes before what
// reads as a mark is half as many backslashes, and the mark itself when the
// run is odd. Nothing where a mark stands for a character that needs none.
std::optional<QByteArray> NameShownAs(const QString& shown)
{
    const QList<uint> codes = shown.toUcs4();
    const auto at = [&codes](qsizetype i) { return i < codes.size() ? char32_t(codes[i]) : 0; };
    // The length of the mark after a backslash at `i`, or 0.
    const auto markLength = [&at](qsizetype i) -> qsizetype {
        if (at(i) == u'x')
            return HexDigit(at(i + 1)) >= 0 && HexDigit(at(i + 2)) >= 0 ? 3 : 0;
        if (at(i) != u'u' || at(i + 1) != u'{' || HexDigit(at(i + 2)) < 0)
            return 0;
        qsizetype end = i + 2;
        while (HexDigit(at(end)) >= 0)
            ++end;
        return at(end) == u'}' ? end + 1 - i : 0;
    };
    QByteArray name;
    for (qsizetype i = 0; i < codes.size();) {
        if (at(i) != u'\\') {
            name += Utf8Of(at(i));
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (at(i + run) == u'\\')
            ++run;
        i += run;
        const qsizetype length = markLength(i);
        name += QByteArray(length > 0 ? run / 2 : run, '\\');
        if (length == 0 || run % 2 == 0)
            continue;
        // The digits: two after x, all up to the brace after u{.
        uint value = 0;
        const qsizetype first = i + (at(i) == u'x' ? 1 : 2);
        const qsizetype end = at(i) == u'x' ? first + 2 : i + length - 1;
        for (qsizetype d = first; d < end; ++d)
            value = value * 16 + uint(HexDigit(at(d)));
        if (at(i) == u'x') {
            if (value >= 0x20 && value < 0x7F)
                return std::nullopt;
            name += char(value);
        } else {
            name += Utf8Of(value);
        }
        i += length;
    }
    return name;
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
    Require(NameShownAs(shownA) == a.toByteArray(), "a shown name reads back as the name", a,
            shownA);
    if (a != b)
        Require(shownA != shownB, "two names never show alike", a, b, shownA);
    // The length that messages show, and one that the input chooses.
    CheckElided(shownB, 80);
    CheckElided(shownB, a.isEmpty() ? 0 : uint8_t(a.front()));
    return 0;
}
