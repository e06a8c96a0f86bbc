#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The one file the scan holds open: opened read-only for binary access in the
// constructor (never created, truncated or locked) and closed by Close() or
// when the object goes, also when a step in between fails. Only a regular
// file opens: a folder, pipe, socket or device in its place is a Failure, and
// a pipe cannot make the open wait. Paths are native: on Unix the bytes as
// the folder gave them, on Windows UTF-8.
#include "openfolder.h"

class HeaderFile
{
public:
    // Whether the first read finds out if it had to wait (Waited()): the
    // window asks, to read ahead; a reader of many files at once need not,
    // and saves a call where the data was not in memory.
    enum class WaitCheck { FirstRead, None };
    // Throws Failure naming the path and the system's reason.
    explicit HeaderFile(QByteArray nativePath, WaitCheck check = WaitCheck::FirstRead);
    // The file `name` of a folder held open, opened relative to it on Unix.
    HeaderFile(const OpenFolder& folder, QByteArrayView name,
               WaitCheck check = WaitCheck::FirstRead);
    ~HeaderFile();
    Q_DISABLE_COPY_MOVE(HeaderFile)

    // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
    // A read error throws Failure.
    qsizetype ReadAt(qint64 offset, char* data, qsizetype size);
    void Close();
    bool IsOpen() const;
    // The file's size in bytes when it was opened, as the open file tells it.
    qint64 Size() const { return m_size; }
    // Whether a read of it had to wait for the disk or the file server: on
    // Linux the first read is asked not to wait, and one that would have had
    // to is then made as usual; where a file system cannot say, a read that
    // took long counts. Always false on other systems, and without the
    // check.
    bool Waited() const { return m_waited; }
    const QByteArray& NativePath() const { return m_path; }
    // What tells the file from every other, as for a folder: its device
    // and inode, or its volume and file ID.
    OpenFolder::Identity Identity() const { return m_identity; }

private:
    // Opens `name` of `folder`, or the file's path when there is no folder.
    void Open(const OpenFolder* folder, QByteArrayView name);
    // One read of up to `size` bytes at `offset`: fewer, or none, at the end.
    qsizetype ReadSome(qint64 offset, char* data, qsizetype size);
    // The reason given for a folder, pipe, socket or device in the file's
    // place.
    static QString NotAFile(bool folder);
    // The Failures of the open and of a read, naming the file and the reason.
    [[noreturn]] void OpenFailed(const QString& reason, int systemError = 0) const;
    [[noreturn]] void ReadFailed(const QString& reason) const;

    QByteArray m_path;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    qint64 m_size = 0;
    OpenFolder::Identity m_identity;
    bool m_waited = false;
    bool m_readBefore = false;
};

// How long an open waits, at most, for a file server to give up its lease on
// a file another client holds open, in milliseconds.
inline constexpr int leaseWaitMilliseconds = 5000;
