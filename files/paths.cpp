#include "paths.h"

#include "nativename.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

// The root of a path, ending in a separator, and where the rest starts.
QByteArray RootOf([[maybe_unused]] QByteArrayView path, qsizetype& rest)
{
#ifdef Q_OS_WIN
    // A UNC path: two separators, the server, the share.
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        qsizetype at = 2;
        QByteArray root("\\\\");
        for (int part = 0; part < 2; ++part) {
            while (at < path.size() && IsPathSeparator(path[at]))
                ++at;
            const qsizetype start = at;
            while (at < path.size() && !IsPathSeparator(path[at]))
                ++at;
            root += path.sliced(start, at - start);
            root += pathSeparator;
        }
        rest = at;
        return root;
    }
    if (path.size() >= 2 && path[1] == ':') {
        rest = 2;
        return path.first(2).toByteArray().append(pathSeparator);
    }
#endif
    rest = 0;
    return QByteArray(1, pathSeparator);
}

// The names between the separators of `path` from `at` on, empty ones (of
// repeated or trailing separators) left out.
std::vector<QByteArrayView> Components(QByteArrayView path, qsizetype at)
{
    std::vector<QByteArrayView> parts;
    while (at < path.size()) {
        while (at < path.size() && IsPathSeparator(path[at]))
            ++at;
        qsizetype end = at;
        while (end < path.size() && !IsPathSeparator(path[end]))
            ++end;
        if (end > at)
            parts.push_back(path.sliced(at, end - at));
        at = end;
    }
    return parts;
}

#ifdef Q_OS_UNIX
// The current directory after it was removed, by the name it had, so that a
// message can name it; "." where the system does not tell.
QByteArray RemovedCurrentFolder()
{
#ifdef Q_OS_LINUX
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/cwd", path.data(), size_t(path.size()));
    if (length > 0 && length < path.size()) {
        path.truncate(qsizetype(length));
        const QByteArray deleted(" (deleted)");
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        if (path.startsWith('/'))
            return path;
    }
#endif
    return QByteArray(".");
}
#endif

} // namespace

bool IsPathSeparator(char c)
{
#ifdef Q_OS_WIN
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

QByteArray FullPath(QByteArrayView nativeFolder, QByteArrayView nativeName)
{
    QByteArray path;
    SetFullPath(path, nativeFolder, nativeName);
    return path;
}

void SetFullPath(QByteArray& path, QByteArrayView nativeFolder, QByteArrayView nativeName)
{
    // Written in place, with nothing allocated once the buffer is large
    // enough: a scan makes one path a file into one buffer.
    // A folder that ends in a separator (a root, or "sub/" as typed) has
    // its own.
    const bool separated = !nativeFolder.isEmpty() && IsPathSeparator(nativeFolder.back());
    path.resize(nativeFolder.size() + (separated ? 0 : 1) + nativeName.size());
    char* out = std::copy_n(nativeFolder.data(), nativeFolder.size(), path.data());
    if (!separated)
        *out++ = pathSeparator;
    std::copy_n(nativeName.data(), nativeName.size(), out);
}

QByteArray SubfolderPath(QByteArrayView nativeFolder, QByteArrayView name)
{
    return FullPath(nativeFolder, name);
}

std::vector<QByteArray> FolderTrail(QByteArrayView nativePath)
{
    qsizetype at = 0;
    QByteArray current = RootOf(nativePath, at);
    std::vector<QByteArray> trail{current};
    for (const QByteArrayView part : Components(nativePath, at)) {
        current = SubfolderPath(current, part);
        trail.push_back(current);
    }
    return trail;
}

QByteArray LastComponent(QByteArrayView nativePath)
{
    const std::vector<QByteArray> trail = FolderTrail(nativePath);
    const QByteArray& last = trail.back();
    if (trail.size() == 1)
        return last;
    qsizetype at = last.size();
    while (at > 0 && !IsPathSeparator(last[at - 1]))
        --at;
    return last.mid(at);
}

QByteArray CurrentFolder()
{
#ifdef Q_OS_UNIX
    QByteArray path(4096, Qt::Uninitialized);
    while (!::getcwd(path.data(), size_t(path.size()))) {
        if (errno != ERANGE)
            return RemovedCurrentFolder();
        path.resize(path.size() * 2);
    }
    path.truncate(qsizetype(std::strlen(path.constData())));
    return path;
#else
    return QDir::toNativeSeparators(QDir::currentPath()).toUtf8();
#endif
}

#ifdef Q_OS_WIN
std::wstring ExtendedPath(QByteArrayView nativePath)
{
    const QByteArrayView extended("\\\\?\\");
    if (nativePath.startsWith(extended))
        return WideName(nativePath);
    const bool unc =
        nativePath.size() >= 2 && IsPathSeparator(nativePath[0]) && IsPathSeparator(nativePath[1]);
    const bool drive =
        nativePath.size() >= 3 && nativePath[1] == ':' && IsPathSeparator(nativePath[2]);
    QByteArray full;
    if (unc || drive) {
        full = nativePath.toByteArray();
    } else if (!nativePath.isEmpty() && IsPathSeparator(nativePath[0])) {
        // The root of the current drive.
        full = CurrentFolder().left(2) + nativePath;
    } else if (nativePath.size() >= 2 && nativePath[1] == ':') {
        // A path relative to a drive's own current folder: left to the system.
        return WideName(nativePath);
    } else {
        full = CurrentFolder() + pathSeparator + nativePath;
    }
    qsizetype at = 0;
    const QByteArray root = RootOf(full, at);
    std::vector<QByteArrayView> parts;
    for (const QByteArrayView part : Components(full, at)) {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    QByteArray path = root.startsWith("\\\\") ? QByteArray(QByteArray("\\\\?\\UNC\\") + root.mid(2))
                                              : QByteArray(QByteArray("\\\\?\\") + root);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += pathSeparator;
        path += parts[i];
    }
    return WideName(path);
}
#endif
