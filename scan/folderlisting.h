#pragma once

#include "namelist.h"

#include <QByteArray>

enum class EntryKind { Files, Folders };

// The entries of a folder that are of `kind` after following symbolic links:
// regular files, or folders. Hidden entries (dot-names on Unix, the hidden or
// system attribute on Windows) and dangling links are left out. The order is
// the system's. Throws Failure naming the folder when it cannot be read.
NameList ReadFolder(const QByteArray& nativeFolder, EntryKind kind);
