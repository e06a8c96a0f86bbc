#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Lister {

// The files and folders a run may hold open at once, so that no file fails
// for want of a descriptor, whatever --jobs asks: the process's limit, less
// what is open when the run starts and a margin (the output, what a library
// may open). The walk's folders count against it and never wait; a reader
// waits for room before it opens a file, and always gets room when no other
// reader holds any. An open that answers EMFILE or ENFILE all the same (the
// system's table is shared with every other process) waits for a close and
// is tried again.
class Descriptors
{
public:
    // The room this process has now.
    static qint64 Available();

    explicit Descriptors(qint64 room) : m_room(room) {}
    Q_DISABLE_COPY_MOVE(Descriptors)

    // Room for a reader's file; false when `stop` is set first.
    bool Take(const std::atomic<bool>& stop);
    // The reader's file is closed.
    void Give();
    void FolderOpened();
    void FolderClosed();
    // Whether `count` more descriptors fit beside those held now.
    bool Spare(qint64 count) const;

    // How many descriptors were closed so far: taken before an open, it
    // tells WaitForClose which closes came after.
    qint64 Closes() const;
    // After an open that found no descriptor free, the reader still holding
    // its turn: waits for a close after `closes` while another reader holds
    // a file it will close. False when none does, and the open's error is
    // then the file's, or on `stop`.
    bool WaitForClose(qint64 closes, const std::atomic<bool>& stop);
    // Wakes the readers that wait, to look at their stop again.
    void Wake();

private:
    void Closed();

    const qint64 m_room;
    std::atomic<qint64> m_files{0};
    std::atomic<qint64> m_folders{0};
    std::atomic<qint64> m_closes{0};
    std::atomic<int> m_waiting{0};
    std::mutex m_mutex;
    std::condition_variable m_closed;
};

} // namespace Lister
