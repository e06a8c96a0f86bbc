#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

// The names of a folder's entries. Each is kept as the system gave it (the
// bytes on Unix, UTF-8 on Windows), which is what opens the file; the text
// shown for it is made from those bytes on demand. All names share one
// buffer, so a folder of thousands of files costs a handful of allocations.
class NameList
{
public:
    qsizetype Count() const { return qsizetype(m_names.size()); }
    bool IsEmpty() const { return m_names.empty(); }

    QByteArrayView Native(qsizetype index) const;
    QString Display(qsizetype index) const;

    void Append(QByteArrayView native);
    // Keeps the names whose whole matches the wildcard pattern.
    void KeepMatching(QStringView pattern);
    // Sorts as the system's file manager does: by the user's collation,
    // numbers by their value (part2 before part10), without regard to letter
    // case, accented letters among their base letters; names that collate
    // alike by their bytes, so that the order never depends on the listing.
    // Up to `threads` threads share a long list (each makes the keys of its
    // part and sorts it, then the parts are merged): the order is the same
    // for any number.
    void Sort(int threads = 1);

private:
    struct Name
    {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    QByteArrayView View(const Name& name) const
    {
        return QByteArrayView(m_bytes).sliced(name.offset, name.length);
    }
    // Drops the bytes of names no longer listed.
    void Compact();

    QByteArray m_bytes;
    std::vector<Name> m_names;
};
