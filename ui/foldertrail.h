#pragma once

#include <QByteArray>

#include <vector>

// The folders from the root down to `nativePath`, the path itself last, each
// as a native path: "/home/ann" gives "/", "/home", "/home/ann"; on Windows
// "C:\Data" gives "C:\", "C:\Data". Repeated and trailing separators are dropped.
std::vector<QByteArray> FolderTrail(const QByteArray& nativePath);

// The path of the subfolder `name` of `nativeFolder`.
QByteArray SubfolderPath(const QByteArray& nativeFolder, const QByteArray& name);

// The last component of a native path, or the root itself.
QByteArray LastComponent(const QByteArray& nativePath);
