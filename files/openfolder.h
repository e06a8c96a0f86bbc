#pragma once

#include "folderlisting.h"

#include <QByteArray>
#include <QByteArrayView>

// A folder held open while it is listed and its entries are opened, so that
// a walk through a tree stays inside it: a subfolder is opened from its
// parent, never through a link, and only if it is still the folder the
// parent's listing saw. On Unix it is a descriptor that every entry is
// opened relative to; on Windows a handle that keeps the folder from being
// renamed, removed or replaced while it is held.
class OpenFolder
{
public:
    // What tells one folder from every other: its device and inode on Unix,
    // its volume and file index on Windows.
    struct Identity
    {
        quint64 device = 0;
        quint64 node = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
        friend auto operator<=>(const Identity&, const Identity&) = default;
    };

    // The folder at a path as given, links followed: the caller named it.
    // Throws Failure naming the folder and the reason.
    static OpenFolder AtPath(QByteArray nativePath);

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&&) = delete;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    // What a subfolder of this one is now, looked at without following a
    // link: false for a link (or a junction), which a walk does not enter,
    // and for an entry that is no longer there.
    bool SubfolderIdentity(QByteArrayView name, Identity& identity) const;
    // The subfolder `name`, which the caller saw as `listed`. Throws Failure
    // when it has become a link or another folder since, or cannot be read.
    OpenFolder Subfolder(QByteArrayView name, const Identity& listed) const;

    // The folder's entries, as ReadFolder gives them.
    FolderEntries Read() const;

    Identity Id() const { return m_identity; }
    const QByteArray& NativePath() const { return m_path; }
#ifdef Q_OS_UNIX
    int Descriptor() const
    {
        return m_fd;
    }
#endif

private:
    explicit OpenFolder(QByteArray nativePath);
    // The Failures of a subfolder that is no longer what its parent's
    // listing saw.
    [[noreturn]] static void ReplacedByALink(const QByteArray& nativePath);
    [[noreturn]] static void ReplacedByAnother(const QByteArray& nativePath);

    QByteArray m_path;
    Identity m_identity;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
