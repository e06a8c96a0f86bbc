/*
 * Splits native paths as bytes, without looking at the disk, so "." and ".." count as ordinary
 * names. FolderTrail builds each entry from the one before it through SubfolderPath, and
 * LastComponent cuts the name off the trail's final entry.
 */
#include "foldertrail.h"

namespace {

#ifdef Q_OS_WIN
constexpr char separator = '\\';
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}
#else
constexpr char separator = '/';
bool IsSeparator(char c)
{
    return c == '/';
}
#endif

// The root part of a path: "/" on Unix, "C:\" on Windows.
QByteArray RootOf([[maybe_unused]] const QByteArray& path, qsizetype& rest)
{
#ifdef Q_OS_WIN
    if (path.size() >= 2 && path[1] == ':') {
        rest = 2;
        return path.left(2).append(separator);
    }
#endif
    // Nothing is consumed here: FolderTrail skips a leading separator itself, and a relative "a/b"
    // is taken as lying under the root.
    rest = 0;
    return QByteArray(1, separator);
}

} // namespace

std::vector<QByteArray> FolderTrail(const QByteArray& nativePath)
{
    qsizetype at = 0;
    QByteArray current = RootOf(nativePath, at);
    std::vector<QByteArray> trail{current};
    while (at < nativePath.size()) {
        while (at < nativePath.size() && IsSeparator(nativePath[at]))
            ++at;
        qsizetype end = at;
        while (end < nativePath.size() && !IsSeparator(nativePath[end]))
            ++end;
        if (end > at) {
            current = SubfolderPath(current, nativePath.mid(at, end - at));
            trail.push_back(current);
        }
        at = end;
    }
    return trail;
}

QByteArray SubfolderPath(const QByteArray& nativeFolder, const QByteArray& name)
{
    QByteArray path = nativeFolder;
    // A root already ends in a separator, so "/" and "home" give "/home", not "//home".
    if (path.isEmpty() || !IsSeparator(path.back()))
        path.append(separator);
    return path.append(name);
}

QByteArray LastComponent(const QByteArray& nativePath)
{
    const std::vector<QByteArray> trail = FolderTrail(nativePath);
    const QByteArray& last = trail.back();
    // The trail always holds the root; when it holds nothing else, the walk back below would yield
    // an empty name.
    if (trail.size() == 1)
        return last;
    qsizetype at = last.size();
    while (at > 0 && !IsSeparator(last[at - 1]))
        --at;
    return last.mid(at);
}
