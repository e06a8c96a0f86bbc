#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

// The names of a folder's entries. Each is kept as the system gave it (the
// bytes on Unix, UTF-8 on Windows), which is what opens the file; the text
// shown for it is made from those bytes on demand, best effort where they
// are not valid UTF-8. All names share one buffer, so a folder of thousands
// of files costs a handful of allocations.
class NameList
{
public:
    qsizetype size() const { return qsizetype(m_names.size()); }
    bool empty() const { return m_names.empty(); }

    QByteArrayView Native(qsizetype index) const;
    QString Display(qsizetype index) const;

    void Append(QByteArrayView native);
    // Keeps the names whose whole matches the wildcard pattern.
    void KeepMatching(QStringView pattern);
    // Sorts without regard to letter case, ties broken by the exact name, so
    // that the order never depends on the file system.
    void Sort();

private:
    struct Name
    {
        qsizetype offset = 0;
        qsizetype length = 0;
        bool ascii = true;
    };
    QByteArrayView View(const Name& name) const
    {
        return QByteArrayView(m_bytes).sliced(name.offset, name.length);
    }

    QByteArray m_bytes;
    std::vector<Name> m_names;
};

enum class EntryKind { Files, Folders };

// The entries of a folder that are of `kind` after following symbolic links:
// regular files, or folders. Hidden entries (dot-names on Unix, the hidden or
// system attribute on Windows) and dangling links are left out. The order is
// the system's. Throws Failure naming the folder when it cannot be read.
NameList ReadFolder(const QByteArray& nativeFolder, EntryKind kind);

// Whether the whole of `name` matches a wildcard pattern (`*` any run of
// characters, `?` any one), without regard to letter case.
bool WildcardMatch(QStringView name, QStringView pattern);

// The process's current directory, native.
QByteArray CurrentFolder();

// The folder's path followed by the system's separator and the name, with no
// test whether the folder already ends in a separator.
QByteArray FullPath(QByteArrayView nativeFolder, QByteArrayView nativeName);

// The text shown for a native name or path.
QString DisplayName(QByteArrayView native);
// The native form of a name or path typed as text.
QByteArray NativeName(const QString& display);
