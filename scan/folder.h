#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// One name in a folder: `native` is what the system gave (the bytes on Unix,
// UTF-8 on Windows) and is what opens the file; `display` is for the screen
// only, best effort where the bytes are not valid UTF-8.
struct FolderEntry
{
    QByteArray native;
    QString display;
};

enum class EntryKind { Files, Folders };

// The entries of a folder that are of `kind` after following symbolic links:
// regular files, or folders. Hidden entries (dot-names on Unix, the hidden or
// system attribute on Windows) and dangling links are left out. The order is
// the system's. Throws Failure naming the folder when it cannot be read.
std::vector<FolderEntry> ReadFolder(const QByteArray& nativeFolder, EntryKind kind);

// Sorts without regard to letter case, ties broken by the exact name, so that
// the order never depends on the file system.
void SortEntries(std::vector<FolderEntry>& entries);

// Whether the whole of `name` matches a wildcard pattern (`*` any run of
// characters, `?` any one), without regard to letter case.
bool WildcardMatch(QStringView name, QStringView pattern);

// The process's current directory, native.
QByteArray CurrentFolder();

// The folder's path followed by the system's separator and the name, with no
// test whether the folder already ends in a separator.
QByteArray FullPath(const QByteArray& nativeFolder, const QByteArray& nativeName);

// The name shown for a native name or path.
QString DisplayName(const QByteArray& native);
