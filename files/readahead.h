#pragma once

#include <QByteArray>

// Tells the system that the header of the file at `nativePath` (native, as
// HeaderFile takes it) will be read soon, so that the disk starts on it
// while other files are read. The file is opened as HeaderFile opens it,
// checked on its descriptor to be a regular file, advised and closed again
// at once: nothing is read, and nothing but a regular file is advised. It
// fails silently, as a hint does. Linux only; elsewhere it does nothing.
void AdviseReadSoon(const QByteArray& nativePath);
