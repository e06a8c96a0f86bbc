#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#ifdef Q_OS_WIN
#include <string>
#endif

// File names and paths are kept as the system gives them (the bytes on Unix,
// UTF-8 on Windows), which is what opens them; these make their text.

// The name's text as the system decodes it, best effort where the bytes are
// not valid UTF-8: what names are matched and sorted by.
QString DecodedName(QByteArrayView native);

// Whether every byte is ASCII: such a name decodes the same in every
// encoding a folder gives, and case-folds by A-Z alone.
bool IsAscii(QByteArrayView native);

// The text shown for a native name or path: its decoded text with every
// character that would hide or rearrange what the user reads made visible,
// and each byte that is not part of valid UTF-8 shown as `\xHH`. Two
// different names never show alike.
QString DisplayName(QByteArrayView native);

// `text` with every character that draws nothing, breaks the line or
// reorders text written out in a form every font draws: `\xHH` for the C0
// controls and DEL, `\u{HHHH}` for C1 controls, format characters (Cf),
// U+2028, U+2029 and the other default-ignorable characters. A backslash
// that would read as the start of such a form is shown doubled. A name then
// shows what is on disk, and two names that differ only in such characters
// look different.
QString VisibleText(const QString& text);

// The native form of a name or path typed as text.
QByteArray NativeName(const QString& display);

#ifdef Q_OS_WIN
// A native name or path (UTF-8) as Windows' wide calls take it.
std::wstring WideName(QByteArrayView native);
#endif
