#pragma once

// Builds test folders in code: files with given bytes, and the odd entries a
// real folder can hold.

#include "failure.h"
#include "grid.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/inotify.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace Fixture {

// A .3dz file whose header field holds `field` (padded with zero bytes to 14),
// between two bytes of noise and a tail that must never be read.
inline QByteArray HeaderFileBytes(const QByteArray& field)
{
    QByteArray bytes("\x7f\x41");
    bytes += field.leftJustified(14, '\0', true);
    bytes += "TAIL-NEVER-READ";
    return bytes;
}

// The helpers that make things return whether they did, for the test to
// check: a QVERIFY inside a helper would end the helper, not the test.
[[nodiscard]] inline bool WriteBytes(const QByteArray& nativePath, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd == -1)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
#else
    QFile file(QString::fromUtf8(nativePath));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
#endif
}

inline QByteArray Native(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

inline QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
#ifdef Q_OS_WIN
    return folder + '\\' + name;
#else
    return folder + '/' + name;
#endif
}

// How many descriptors the process holds open, or -1 where the system does
// not list them (no /proc/self/fd).
inline int OpenDescriptors()
{
#ifdef Q_OS_LINUX
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
#else
    return -1;
#endif
}

// Checks that no descriptor was left open since `before` was counted.
#define ORVANEL_CHECK_NO_DESCRIPTOR_LEFT(before)                                                   \
    do {                                                                                           \
        if ((before) < 0)                                                                          \
            QSKIP("open descriptors cannot be counted here (no /proc/self/fd)");                   \
        QCOMPARE(Fixture::OpenDescriptors(), (before));                                            \
    } while (false)

#ifdef Q_OS_LINUX
// The files the process holds open, by the path the system gives for each,
// with the flags of its descriptor.
inline QList<std::pair<QByteArray, int>> OpenFiles()
{
    QList<std::pair<QByteArray, int>> files;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray fd(entry->d_name);
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + fd).constData(),
                                          target.data(), size_t(target.size()));
        target.truncate(length > 0 ? qsizetype(length) : 0);
        QFile info(QString::fromLatin1("/proc/self/fdinfo/" + fd));
        if (target.isEmpty() || !info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("flags:"))
                files.append({target, line.mid(6).trimmed().toInt(nullptr, 8)});
        }
    }
    ::closedir(dir);
    return files;
}

// The path with every link resolved, byte for byte (a name that is not
// UTF-8 does not survive QString).
inline QByteArray Canonical(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    QByteArray canonical(resolved);
    std::free(resolved);
    return canonical;
}

// A regular file that opens, says it holds more than two bytes, and whose
// header cannot be read (an I/O error), whoever runs the test; empty where
// the system has none. Sysfs answers EIO for the autosuspend delay of a
// device whose power management is off.
inline QByteArray UnreadableFile()
{
    for (const char* candidate : {"/sys/devices/software/power/autosuspend_delay_ms",
                                  "/sys/devices/platform/power/autosuspend_delay_ms",
                                  "/sys/devices/system/cpu/power/autosuspend_delay_ms"}) {
        const int fd = ::open(candidate, O_RDONLY | O_NONBLOCK);
        if (fd == -1)
            continue;
        struct stat status
        {
        };
        char field[14];
        const bool unreadable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                                status.st_size > 2 && ::pread(fd, field, sizeof field, 2) == -1 &&
                                errno == EIO;
        ::close(fd);
        if (unreadable)
            return candidate;
    }
    return {};
}

// The flags of each descriptor the process holds on the file at `path`.
inline QList<int> OpenFlagsOf(const QByteArray& path)
{
    const QByteArray canonical = Canonical(path);
    QList<int> flags;
    for (const auto& [target, fileFlags] : OpenFiles()) {
        if (target == canonical)
            flags.append(fileFlags);
    }
    return flags;
}
#endif

// A folder of `count` empty files f0.3dz, f1.3dz, ..., made under `dir`, or
// the one that the test's runner made before the suite when it says where
// (ORVANEL_COUNT_FOLDERS): under Wine, making 32,767 files through Windows'
// calls takes minutes. Empty when the files could not be made.
[[nodiscard]] inline QByteArray CountFolder(const QTemporaryDir& dir, int count)
{
    const QString made = qEnvironmentVariable("ORVANEL_COUNT_FOLDERS");
    if (!made.isEmpty()) {
        const QString folder = QDir(made).filePath(QString::number(count));
        if (QDir(folder).count() == uint(count) + 2) // with . and ..
            return Native(folder);
    }
    QByteArray folder = Native(dir.filePath(QString::number(count)));
    if (!QDir().mkpath(QFile::decodeName(folder)))
        return {};
    for (int i = 0; i < count; ++i)
        if (!WriteBytes(Join(folder, "f" + QByteArray::number(i) + ".3dz"), {}))
            return {};
    return folder;
}

#ifdef Q_OS_UNIX
[[nodiscard]] inline bool MakeFifo(const QByteArray& nativePath)
{
    return ::mkfifo(nativePath.constData(), 0644) == 0;
}
#endif

// Puts an entry of `kind` at `path`, where nothing is: "folder", "fifo" (Unix
// only), or nothing at all for any other kind.
[[nodiscard]] inline bool MakeEntry(const QString& path, const QString& kind)
{
    if (kind == u"folder")
        return QDir().mkdir(path);
#ifdef Q_OS_UNIX
    if (kind == u"fifo")
        return MakeFifo(QFile::encodeName(path));
#endif
    return true;
}

// The folder, made when missing, with each name's file holding its header field.
[[nodiscard]] inline bool Populate(const QString& folder,
                                   const QList<std::pair<QByteArray, QByteArray>>& files)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& [name, field] : files)
        if (!WriteBytes(Join(Native(folder), name), HeaderFileBytes(field)))
            return false;
    return true;
}

// A path as the program shows it.
inline QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The program's own reason for a file, or a folder, that is not there,
// whatever the system's language.
inline QString MissingReason([[maybe_unused]] bool folder)
{
#ifdef Q_OS_WIN
    return WindowsErrorText(folder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
#else
    return SystemErrorText(ENOENT);
#endif
}

inline QString MissingFileReason()
{
    return MissingReason(false);
}

inline QString MissingFolderReason()
{
    return MissingReason(true);
}

// Makes an entry hidden the system's way: on Windows the hidden attribute,
// on Unix a dot-name, which the entry must already have.
[[nodiscard]] inline bool MakeHidden(const QString& path)
{
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    return SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    return QFileInfo(path).fileName().startsWith(u'.');
#endif
}

// Every cell of the grid, row by row.
inline QList<QStringList> Cells(const Grid& grid)
{
    QList<QStringList> rows;
    for (int row = 0; row < grid.Rows(); ++row)
        rows << QStringList{grid.TextMatrix(row, 0), grid.TextMatrix(row, 1)};
    return rows;
}

inline const QStringList titles{QStringLiteral("3dz/ter file"),
                                QStringLiteral("TPC file in header")};

#ifdef Q_OS_LINUX
// Counts the times a folder itself is opened (to be listed), as the kernel
// reports them through inotify. Error() says why it cannot count.
class FolderOpens
{
public:
    explicit FolderOpens(const QByteArray& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: the kernel folds two like events in a row
        // into one, and an open, a close and an open are not alike in a row.
        if (m_fd == -1 ||
            ::inotify_add_watch(m_fd, folder.constData(), IN_OPEN | IN_CLOSE_NOWRITE) == -1)
            m_error = SystemErrorText(errno);
    }
    ~FolderOpens()
    {
        if (m_fd != -1)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(FolderOpens)

    const QString& Error() const { return m_error; }
    // The opens since the last call.
    int Count()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got = 0; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The folder's own events have no name.
                opens += (event->mask & IN_OPEN) && event->len == 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
    QString m_error;
};

// Counts the opens of each entry of a folder, by name, as the kernel reports
// them through inotify from the moment it is made. Error() says why it
// cannot count.
class EntryOpens
{
public:
    explicit EntryOpens(const QByteArray& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too, so that no two opens of one file are
        // folded into one event.
        if (m_fd == -1 ||
            ::inotify_add_watch(m_fd, folder.constData(), IN_OPEN | IN_CLOSE_NOWRITE) == -1)
            m_error = SystemErrorText(errno);
    }
    ~EntryOpens()
    {
        if (m_fd != -1)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(EntryOpens)

    const QString& Error() const { return m_error; }
    // The opens of each entry since the last call; "overflow" counts once
    // when the kernel dropped events.
    QHash<QByteArray, int> Counts()
    {
        QHash<QByteArray, int> opens;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t got = 0; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    ++opens[QByteArrayLiteral("overflow")];
                else if ((event->mask & IN_OPEN) && event->len > 0)
                    ++opens[QByteArray(event->name)];
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
    QString m_error;
};

// Writes the files of a folder to the disk and asks the system to drop them
// from memory, so that the next read of each waits for the disk. A file
// system in memory keeps them all the same: a test that needs the wait
// checks for it.
[[nodiscard]] inline bool Evict(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool dropped = ::syncfs(::dirfd(dir)) == 0;
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd == -1) {
            dropped = false;
            continue;
        }
        dropped = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && dropped;
        ::close(fd);
    }
    ::closedir(dir);
    return dropped;
}

// A write lease on a file, as a Samba or NFS server holds one on a file a
// client has open: an open of the file by anyone else answers EWOULDBLOCK
// until the lease is given up, which this does `hold` after it was taken.
// Error() says why no lease could be taken, Opened() whether the file opened
// at all; the lease then holds nothing up.
class WriteLease
{
public:
    WriteLease(const QByteArray& path, std::chrono::milliseconds hold)
        // The lease's break is told by SIGIO, whose default would end the test.
        : m_oldHandler(::signal(SIGIO, SIG_IGN)), m_fd(::open(path.constData(), O_RDWR | O_CLOEXEC))
    {
        if (m_fd == -1 || ::fcntl(m_fd, F_SETLEASE, F_WRLCK) != 0) {
            m_error = SystemErrorText(errno);
            return;
        }
        m_giveUp = std::thread([fd = m_fd, hold] {
            std::this_thread::sleep_for(hold);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        });
    }
    ~WriteLease()
    {
        if (m_giveUp.joinable())
            m_giveUp.join();
        if (m_fd != -1)
            ::close(m_fd);
        ::signal(SIGIO, m_oldHandler);
    }
    Q_DISABLE_COPY_MOVE(WriteLease)

    bool Opened() const { return m_fd != -1; }
    const QString& Error() const { return m_error; }
    // Waits until someone tries to open the file, which breaks the lease;
    // false when nobody has within `timeout`.
    bool AwaitOpen(std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (::fcntl(m_fd, F_GETLEASE) == F_WRLCK) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    sighandler_t m_oldHandler;
    int m_fd;
    std::thread m_giveUp;
    QString m_error;
};
#endif

#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
// The tests' FUSE file system (testfs) mounted on a folder of its own for
// the test's time: `count` files f000.3dz, ..., one of which can be slow
// (held until Go()) and one fail, each read taking `delay`. Error() says why
// it could not be mounted (no FUSE, or not built here).
class TestFs
{
public:
    struct Options
    {
        int count = 0;
        int slow = -1;
        int fail = -1;
        std::chrono::microseconds delay{0};
    };

    explicit TestFs(const Options& options)
    {
        const QString program = QStringLiteral(ORVANEL_TESTFS);
        if (program.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_error = QStringLiteral("no FUSE here");
            return;
        }
        m_mount = m_dir.filePath(QStringLiteral("mount"));
        QDir().mkpath(m_mount);
        struct stat before
        {
        };
        ::stat(QFile::encodeName(m_mount).constData(), &before);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(program,
                       {m_mount, QString::number(options.count), QString::number(options.slow),
                        QString::number(options.fail), QString::number(options.delay.count())});
        // Mounted once the folder is on another device.
        for (int wait = 0; wait < 1000; ++wait) {
            struct stat now
            {
            };
            if (::stat(QFile::encodeName(m_mount).constData(), &now) == 0 &&
                now.st_dev != before.st_dev)
                return;
            if (m_server.state() == QProcess::NotRunning)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_error = QStringLiteral("testfs did not mount (FUSE needs root or fusermount3 here)");
    }
    ~TestFs()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        Go();
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount});
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
    Q_DISABLE_COPY_MOVE(TestFs)

    const QString& Error() const { return m_error; }
    const QString& Path() const { return m_mount; }
    // Lets the slow file's reads go on.
    void Go() const
    {
        QFile go(m_mount + QStringLiteral("/.go"));
        [[maybe_unused]] const bool opened = go.open(QIODevice::ReadOnly);
    }

    // What the file system has seen so far: `read` has the reads programs
    // made, `readAhead` the kernel's.
    struct Stats
    {
        int mostOpen = -1;
        QList<int> opened;
        QList<int> read;
        QList<int> readAhead;
        QList<int> openedBeforeGo;
    };
    Stats Seen() const
    {
        QFile file(m_mount + QStringLiteral("/.stats"));
        Stats stats;
        if (!file.open(QIODevice::ReadOnly))
            return stats;
        const auto numbers = [](const QByteArray& line, const QByteArray& title) {
            QList<int> list;
            for (const QByteArray& number : line.mid(title.size()).split(' '))
                if (!number.trimmed().isEmpty())
                    list << number.trimmed().toInt();
            return list;
        };
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("most open "))
                stats.mostOpen = line.mid(10).toInt();
            else if (line.startsWith("opened before go "))
                stats.openedBeforeGo = numbers(line, "opened before go ");
            else if (line.startsWith("opened "))
                stats.opened = numbers(line, "opened ");
            else if (line.startsWith("read ahead "))
                stats.readAhead = numbers(line, "read ahead ");
            else if (line.startsWith("read "))
                stats.read = numbers(line, "read ");
        }
        return stats;
    }

private:
    QTemporaryDir m_dir;
    QString m_mount;
    QProcess m_server;
    QString m_error;
};
#endif

} // namespace Fixture
