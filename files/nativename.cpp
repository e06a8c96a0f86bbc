#include "nativename.h"

#include <QDir>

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
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF);
}

QString Mark(char32_t c)
{
    switch (c) {
    case u'\t':
        return u"\\t"_s;
    case u'\n':
        return u"\\n"_s;
    case u'\r':
        return u"\\r"_s;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7F)
        return u"\\x"_s + QString::number(uint(c), 16).toUpper().rightJustified(2, u'0');
    return u"\\u{"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
}

} // namespace

QString DecodedName(QByteArrayView native)
{
    // Qt takes file names on Unix as UTF-8, as Windows' are here.
    return QString::fromUtf8(native);
}

QString VisibleText(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    if (std::none_of(codes.begin(), codes.end(), [](uint c) { return NeedsMark(c); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const uint c : codes) {
        if (NeedsMark(c))
            shown += Mark(c);
        else
            shown += QStringView(QChar::fromUcs4(c));
    }
    return shown;
}

bool IsAscii(QByteArrayView native)
{
    return std::all_of(native.begin(), native.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString DisplayName(QByteArrayView native)
{
    // Nearly every name is printable ASCII, which shows as it is.
    if (std::all_of(native.begin(), native.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return QString::fromLatin1(native);
    return VisibleText(DecodedName(native));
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
