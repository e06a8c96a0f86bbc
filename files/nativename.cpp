#include "nativename.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Characters that draw nothing, break the line, or reorder the text around
// them: a name holding one could pass for another, or show in part.
bool NeedsMark(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    if (c < 0xA0)
        return false;
    // Format characters: zero-width ones, joiners, U+FEFF, the bidirectional
    // controls, soft hyphens, tags.
    if (QChar::category(c) == QChar::Other_Format || c == 0x2028 || c == 0x2029)
        return true;
    // The rest of Unicode's default-ignorable characters.
    // U+2060 to U+206F draw nothing also where they are not assigned yet:
    // a font of tomorrow, or today's none, shows U+2065 as nothing.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0x180B && c <= 0x180F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// A byte that is not part of valid UTF-8, kept apart from the characters.
constexpr char32_t strayByte = 0x110000;

bool IsHexDigit(char32_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Whether the characters from `at` on read as what follows the backslash of
// a mark: xHH or u{H…}.
bool ReadsAsMark(const QList<uint>& codes, qsizetype at)
{
    const auto code = [&codes](qsizetype i) { return i < codes.size() ? char32_t(codes[i]) : 0; };
    if (code(at) == u'x')
        return IsHexDigit(code(at + 1)) && IsHexDigit(code(at + 2));
    if (code(at) != u'u' || code(at + 1) != u'{' || !IsHexDigit(code(at + 2)))
        return false;
    qsizetype end = at + 2;
    while (IsHexDigit(code(end)))
        ++end;
    return code(end) == u'}';
}

// `\xHH` for a C0 control, DEL or a stray byte, `\u{HHHH}` for any other
// character: forms that every font draws.
QString Mark(char32_t c)
{
    if (c >= strayByte || c < 0x20 || c == 0x7F) {
        const uint byte = c >= strayByte ? uint(c - strayByte) : uint(c);
        return u"\\x"_s + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    }
    return u"\\u{"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
}

// The length of the UTF-8 sequence at the start of `bytes`, or 0 where a
// stray byte starts it.
qsizetype SequenceLength(QByteArrayView bytes)
{
    for (qsizetype length = 1; length <= std::min<qsizetype>(4, bytes.size()); ++length)
        if (bytes.first(length).isValidUtf8())
            return length;
    return 0;
}

// The characters as shown: each that needs it, and each stray byte, as its
// mark; a backslash that would read as the start of a mark is doubled, so
// that the text shown maps back to exactly one name.
QString Shown(const QList<uint>& codes)
{
    QString shown;
    shown.reserve(codes.size() + 8);
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        const bool mark = c >= strayByte || NeedsMark(c);
        if (backslashes > 0) {
            shown += QString((mark || ReadsAsMark(codes, i) ? 2 : 1) * backslashes, u'\\');
            backslashes = 0;
        }
        if (mark)
            shown += Mark(c);
        else
            shown += QStringView(QChar::fromUcs4(c));
    }
    shown += QString(backslashes, u'\\');
    return shown;
}

} // namespace

QString DecodedName(QByteArrayView native)
{
    // Qt takes file names on Unix as UTF-8, as Windows' are here.
    // QString::fromUtf8 drops a byte-order mark at the start, which a name
    // keeps: "\uFEFFa.3dz" is not "a.3dz".
    if (!native.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(native);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(native);
}

QString VisibleText(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    if (std::none_of(codes.begin(), codes.end(), [](uint c) { return NeedsMark(c) || c == u'\\'; }))
        return text;
    return Shown(codes);
}

bool IsAscii(QByteArrayView native)
{
    return std::all_of(native.begin(), native.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString DisplayName(QByteArrayView native)
{
    // Nearly every name is printable ASCII, which shows as it is.
    if (std::all_of(native.begin(), native.end(),
                    [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }))
        return QString::fromLatin1(native);
    if (native.isValidUtf8())
        return VisibleText(DecodedName(native));
    // A byte that is not part of valid UTF-8 shows by its value: decoded, it
    // would be U+FFFD, as every other such byte.
    QList<uint> codes;
    codes.reserve(native.size());
    for (qsizetype at = 0; at < native.size();) {
        const qsizetype length = SequenceLength(native.sliced(at));
        if (length == 0) {
            codes.push_back(strayByte + uint(uchar(native[at++])));
            continue;
        }
        codes.append(DecodedName(native.sliced(at, length)).toUcs4());
        at += length;
    }
    return Shown(codes);
}

QByteArray NativeName(const QString& display)
{
#ifdef Q_OS_WIN
    // Qt's own paths use `/`; the system's use `\`.
    return QDir::toNativeSeparators(display).toUtf8();
#else
    return display.toUtf8();
#endif
}

#ifdef Q_OS_WIN
std::wstring WideName(QByteArrayView native)
{
    return QString::fromUtf8(native).toStdWString();
}
#endif
