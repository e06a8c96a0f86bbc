#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

#ifdef Q_OS_WIN
#include <string>
#endif

// Every rule the program has for native paths: the separator, joining, the
// roots (`/` on Unix; `C:\` and `\\server\share\` on Windows) and the trail
// of folders from a root down. Paths are native: on Unix the bytes as the
// system gave them, on Windows UTF-8 with backslashes.

#ifdef Q_OS_WIN
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// Whether `c` separates folders; Windows takes `/` as well as `\`.
bool IsPathSeparator(char c);

// The folder, the separator and the name, with one separator between them
// also where the folder ends in one (a root, or a folder typed with a
// separator at its end). This is the path the scan opens each listed file by.
QByteArray FullPath(QByteArrayView nativeFolder, QByteArrayView nativeName);
// The same path written into `path`, in the buffer it already has: a scan
// makes one path a file.
void SetFullPath(QByteArray& path, QByteArrayView nativeFolder, QByteArrayView nativeName);

// The path of the subfolder `name` of `nativeFolder`, with one separator
// between them also at a root, as the directory list shows folders.
QByteArray SubfolderPath(QByteArrayView nativeFolder, QByteArrayView name);

// The folders from the root down to `nativePath`, the path itself last:
// "/home/ann" gives "/", "/home", "/home/ann"; on Windows "C:\Data" gives
// "C:\", "C:\Data" and "\\srv\share\Data" gives "\\srv\share\",
// "\\srv\share\Data". Repeated and trailing separators are dropped.
std::vector<QByteArray> FolderTrail(QByteArrayView nativePath);

// The last component of a native path, or the root itself.
QByteArray LastComponent(QByteArrayView nativePath);

// The process's current directory, native.
QByteArray CurrentFolder();

#ifdef Q_OS_WIN
// The path in the form that Windows takes as it is: `\\?\C:\...`, or
// `\\?\UNC\server\share\...` for a share. No name in it is taken for a device
// (CON.3dz, nul.3dz and com1.3dz, as a Linux disk or a Samba share can hold,
// are files), and no length limit applies. Since that form resolves nothing,
// a relative path is taken from the current folder here, and `.`, `..`, `/`
// and repeated separators are resolved here too.
std::wstring ExtendedPath(QByteArrayView nativePath);
#endif
