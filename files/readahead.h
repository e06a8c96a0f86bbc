#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

// Tells the system of files of one folder that a scan will read soon, so
// that the disk starts on them while other files are read. A hint is an
// open of its own, made on the scan's thread: it is given only where an
// open waits on nothing but a disk of this machine. On a network or
// user-space file system each open is a request to a server, which may
// answer slowly or never, and the scan reads as it would without hints.
// Linux only; elsewhere no hint is given.
class ReadAhead
{
public:
    explicit ReadAhead(QByteArray nativeFolder);

    // Whether the folder is on a file system of this machine's own disks,
    // where hints are given. The system is asked once, at the first call.
    bool Local();
    // Tells of the folder's file `name`: it is opened as HeaderFile opens
    // it, but never through a link, checked on its descriptor to be a
    // regular file, advised and closed again at once; nothing is read.
    // False when it could not be told of: it did not open (a link does not),
    // is not a regular file, or has something mounted on it. Its own open is then the one that says
    // why.
    bool Advise(QByteArrayView name);

private:
    enum class Verdict { Unknown, Local, Elsewhere };

    QByteArray m_folder;
    QByteArray m_path; // one buffer for every file's path
    // Entries that something is mounted on: never told of, since the mount
    // can lead to any file system.
    QSet<QByteArray> m_mounted;
    Verdict m_verdict = Verdict::Unknown;
};
