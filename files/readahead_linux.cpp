#include "readahead.h"

#include "interrupted.h"
#include "paths.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File systems that live on a block device, whose opens wait for that disk
// alone. Left out on purpose: NFS, SMB, Ceph, 9P and every FUSE file
// system (each open is a request to a server or a program), overlays and
// stacked file systems (whose layers can be any of those), and cluster file
// systems such as OCFS2 and GFS2 (whose opens wait for the other nodes).
constexpr unsigned long localDiskFileSystems[] = {
    EXT4_SUPER_MAGIC, // also ext2 and ext3
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC,
    0x3153464a, // JFS
    REISERFS_SUPER_MAGIC,
    NILFS_SUPER_MAGIC,
    0xca451a4e, // bcachefs
    0x2fc12fc1, // ZFS
    MSDOS_SUPER_MAGIC,
    EXFAT_SUPER_MAGIC,
    0x7366746e, // NTFS, the kernel's own driver
    0x482b,     // HFS+
    ISOFS_SUPER_MAGIC,
    UDF_SUPER_MAGIC,
    SQUASHFS_MAGIC,
    0xe0f5e1e2, // EROFS
};

bool OnLocalDisk(const QByteArray& nativeFolder)
{
    struct statfs status
    {
    };
    if (RetryInterrupted([&] { return ::statfs(nativeFolder.constData(), &status); }) != 0)
        return false;
    const auto type = static_cast<unsigned long>(status.f_type) & 0xffffffffu;
    return std::find(std::begin(localDiskFileSystems), std::end(localDiskFileSystems), type) !=
           std::end(localDiskFileSystems);
}

// A path as /proc/self/mountinfo writes it: space, tab, line break and
// backslash as \ooo.
QByteArray Unescaped(QByteArrayView field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            path += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                         (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The names of the folder's entries that something is mounted on (a bind
// mount of a file server's file into a local folder): their opens go
// wherever that mount leads.
QSet<QByteArray> MountedEntries(const QByteArray& nativeFolder)
{
    QSet<QByteArray> names;
    char* resolved = ::realpath(nativeFolder.constData(), nullptr);
    if (!resolved)
        return names;
    QByteArray prefix(resolved);
    std::free(resolved);
    if (!prefix.endsWith('/'))
        prefix += '/';
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        // The fifth field is where the mount is.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = Unescaped(fields[4]);
        if (point.startsWith(prefix) && point.size() > prefix.size() &&
            !point.sliced(prefix.size()).contains('/'))
            names.insert(point.sliced(prefix.size()));
    }
    return names;
}

} // namespace

ReadAhead::ReadAhead(QByteArray nativeFolder) : m_folder(std::move(nativeFolder)) {}

bool ReadAhead::Local()
{
    if (m_verdict == Verdict::Unknown) {
        m_verdict = OnLocalDisk(m_folder) ? Verdict::Local : Verdict::Elsewhere;
        if (m_verdict == Verdict::Local)
            m_mounted = MountedEntries(m_folder);
    }
    return m_verdict == Verdict::Local;
}

bool ReadAhead::Advise(QByteArrayView name)
{
    if (!Local() || m_mounted.contains(name.toByteArray()))
        return false;
    SetFullPath(m_path, m_folder, name);
    // Without waiting for a FIFO's writer or a lease's break: a file that
    // does not open at once is not worth a hint. A link could lead to any
    // other file system, and is left to the file's own open.
    const int fd = RetryInterrupted([&] {
        return ::open(m_path.constData(),
                      O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    });
    if (fd == -1)
        return false;
    struct stat status
    {
    };
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // The first page holds the header.
    if (regular)
        ::posix_fadvise(fd, 0, 4096, POSIX_FADV_WILLNEED);
    ::close(fd);
    return regular;
}
