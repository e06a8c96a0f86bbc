#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

namespace Lister {

// The output file, written beside the file it replaces and put in its place
// only once it is whole: a run that cannot write all of it (a full disk, a
// quota) leaves the file of before as it was, and no other name of that
// file (a hard link) ever sees a byte of it. A link is followed to the file
// it leads to, which is the one replaced; the new file takes the old one's
// permissions, or the umask's where there was none.
class ReplacementFile
{
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    Q_DISABLE_COPY_MOVE(ReplacementFile)

    // False, with errno, when no file can be made beside `target`.
    bool Open(const QByteArray& target);
    std::FILE* Stream() const { return m_stream; }
    // Closes the file and puts it in the target's place; false, with errno
    // and the target as it was, when either fails.
    bool Commit();
    // Closes and removes the file; the target stays as it was.
    void Discard();

private:
    std::FILE* m_stream = nullptr;
    QByteArray m_temporary;
    QByteArray m_target;
};

} // namespace Lister
