#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// File names and paths are kept as the system gives them (the bytes on Unix,
// UTF-8 on Windows), which is what opens them; these make the text shown for
// one, and back.

// The text shown for a native name or path; best effort where the bytes are
// not valid UTF-8.
QString DisplayName(QByteArrayView native);
// The native form of a name or path typed as text.
QByteArray NativeName(const QString& display);
