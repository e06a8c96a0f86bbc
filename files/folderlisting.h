#pragma once

#include "namelist.h"

#include <QByteArray>
#include <QString>

// A folder's regular files and subfolders, from one reading of it.
struct FolderEntries
{
    NameList files;
    NameList folders;
};

// The entries of a folder after following symbolic links: its regular files
// and its folders. Hidden entries (dot-names on Unix, the hidden or system
// attribute on Windows), dangling links and anything else (pipes, sockets,
// devices) are left out. The order is the system's. Throws Failure naming
// the folder when it cannot be read.
FolderEntries ReadFolder(const QByteArray& nativeFolder);

#ifdef Q_OS_UNIX
// The same for the folder open at `descriptor`, which stays open; the
// folder's path names it in a Failure.
FolderEntries ReadFolderAt(int descriptor, const QByteArray& nativeFolder);
#endif

// Throws the Failure of a folder that cannot be read, naming it and the
// reason.
[[noreturn]] void CannotReadFolder(const QByteArray& nativeFolder, const QString& reason);
