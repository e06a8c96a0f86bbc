// A folder's bytes and a name's: the path the scan opens is the folder, one
// separator and the name, with no separator doubled where they meet; the
// trail of folders from the root, and the last component, keep every name
// of the folder and nothing else.

#include "fuzzinput.h"
#include "paths.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace {

QList<QByteArrayView> NonEmptyComponents(QByteArrayView path)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsPathSeparator(path[i])) {
            if (i > start)
                parts.push_back(path.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool HasDoubledSeparator(QByteArrayView path)
{
    for (qsizetype i = 1; i < path.size(); ++i)
        if (IsPathSeparator(path[i - 1]) && IsPathSeparator(path[i]))
            return true;
    return false;
}

void CheckJoin(QByteArrayView folder, QByteArrayView name)
{
    // A listed name never holds a separator.
    if (std::any_of(name.begin(), name.end(), IsPathSeparator) || name.isEmpty())
        return;
    const bool endsInSeparator = !folder.isEmpty() && IsPathSeparator(folder.back());
    QByteArray expected = folder.toByteArray();
    if (!endsInSeparator)
        expected += pathSeparator;
    expected += name;
    const QByteArray full = FullPath(folder, name);
    Require(full == expected, "a file's path: the folder, one separator, the name", folder, name,
            full);
    if (!HasDoubledSeparator(folder))
        Require(!HasDoubledSeparator(full), "no doubled separator where folder and name meet",
                folder, name, full);
    // Written over an earlier, longer path in the same buffer.
    QByteArray reused = QByteArray(300, 'x') + full;
    SetFullPath(reused, folder, name);
    Require(reused == full, "a path written into a used buffer", folder, name, reused);
    Require(SubfolderPath(folder, name) == expected, "a subfolder's path", folder, name,
            SubfolderPath(folder, name));
}

void CheckTrail(QByteArrayView path)
{
    const std::vector<QByteArray> trail = FolderTrail(path);
    Require(!trail.empty(), "a trail has its root", path);
    const QByteArray& root = trail.front();
    Require(!root.isEmpty() && IsPathSeparator(root.back()), "the root ends in a separator", path,
            root);
#ifndef Q_OS_WIN
    Require(root == "/", "the root on Unix", path, root);
    const QList<QByteArrayView> names = NonEmptyComponents(path);
    Require(qsizetype(trail.size()) == names.size() + 1, "a folder of the trail a name", path,
            qsizetype(trail.size()));
    for (size_t i = 1; i < trail.size(); ++i) {
        const QByteArray& folder = trail[i];
        Require(!HasDoubledSeparator(folder) && !IsPathSeparator(folder.back()),
                "a trail's folder has no doubled or trailing separator", path, folder);
        Require(folder.startsWith(trail[i - 1]) && folder.endsWith(names[qsizetype(i) - 1]),
                "a trail's folder is the one before it and the next name", path, folder);
    }
    const QByteArray last = LastComponent(path);
    Require(names.isEmpty() ? last == "/" : last == names.back(), "the last component", path, last);
#endif
}

#ifdef Q_OS_WIN
// The form Windows takes as it is: the prefix, then a root, then names, one
// separator between each, no `.` or `..` left.
void CheckExtended(QByteArrayView path)
{
    if (path.startsWith("\\\\?\\"))
        return;
    if (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || !IsPathSeparator(path[2])))
        return; // relative to a drive's own current folder: left to the system
    const QByteArray extended = QString::fromStdWString(ExtendedPath(path)).toUtf8();
    Require(extended.startsWith("\\\\?\\"), "the extended prefix", path, extended);
    const QByteArrayView rest = QByteArrayView(extended).sliced(4);
    Require(!rest.contains('/'), "no forward slash", path, extended);
    const bool unc = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
    if (unc)
        Require(rest.startsWith("UNC\\"), "a share's form", path, extended);
    for (const QByteArrayView part : NonEmptyComponents(rest))
        Require(part != "." && part != "..", "no dot components", path, extended);
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView folder = input.Take();
    const QByteArrayView name = input.Rest();
    CheckJoin(folder, name);
    CheckTrail(folder);
#ifdef Q_OS_WIN
    CheckExtended(folder);
#endif
    return 0;
}
