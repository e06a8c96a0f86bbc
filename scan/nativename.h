#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names and paths are kept as the system gives them (the bytes on Unix,
// UTF-8 on Windows), which is what opens them; these make their text.

// The name's text as the system decodes it, best effort where the bytes are
// not valid UTF-8: what names are matched and sorted by.
QString DecodedName(QByteArrayView native);

// Whether every byte is ASCII: such a name decodes the same in every
// encoding a folder gives, and case-folds by A-Z alone.
bool IsAscii(QByteArrayView native);

// The text shown for a native name or path: its decoded text with every
// character that would hide or rearrange what the user reads made visible.
QString DisplayName(QByteArrayView native);

// `text` with control characters (C0 as their control pictures, U+2400 on;
// DEL as U+2421; C1 as `\u{0085}`) and the characters that reorder text
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written as
// visible marks, so that a name shows what is on disk.
QString VisibleText(const QString& text);

// The native form of a name or path typed as text.
QByteArray NativeName(const QString& display);
