/*
 * Converts native name bytes to text for matching and for display, and typed text back to native
 * bytes. DisplayName takes a short way for printable ASCII; otherwise it decodes the name and has
 * VisibleText replace the characters that NeedsMark picks out. The marks are not undone on the way
 * back: NativeName encodes a shown U+240A as that character, not as a line feed.
 */
#include "nativename.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool ReordersText(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool NeedsMark(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || ReordersText(c);
}

} // namespace

QString DecodedName(QByteArrayView native)
{
    // Qt takes file names on Unix as UTF-8, as Windows' are here.
    return QString::fromUtf8(native);
}

QString VisibleText(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return NeedsMark(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20)
            shown += QChar(char16_t(0x2400 + unit));
        else if (unit == 0x7F)
            shown += QChar(char16_t(0x2421));
        else if (NeedsMark(unit))
            shown += u"\\u{"_s + QString::number(unit, 16).toUpper().rightJustified(4, u'0') + u'}';
        else
            shown += c;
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
