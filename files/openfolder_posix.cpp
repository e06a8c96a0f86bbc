/*
 * Holds folders as descriptors and walks down from them: AtPath opens the first by its path,
 * SubfolderIdentity records what an entry is, and Subfolder opens that entry relative to the
 * parent's descriptor and compares it with the record. Each object owns its descriptor, so a
 * parent must outlive the calls that look up or open its entries.
 */
#include "openfolder.h"

#include "failure.h"
#include "interrupted.h"
#include "paths.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OpenFolder::Identity IdentityOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

} // namespace

// Leaves -1 in the source, so that its destructor does not close the descriptor this object now
// owns.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_identity(other.m_identity),
      m_fd(std::exchange(other.m_fd, -1))
{}

OpenFolder::~OpenFolder()
{
    if (m_fd != -1)
        ::close(m_fd);
}

OpenFolder OpenFolder::AtPath(QByteArray nativePath)
{
    OpenFolder folder(std::move(nativePath));
    folder.m_fd = RetryInterrupted([&folder] {
        return ::open(folder.m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    });
    struct stat status
    {
    };
    // After a failed open fstat is skipped, so errno is still the open's.
    if (folder.m_fd == -1 || ::fstat(folder.m_fd, &status) != 0)
        CannotReadFolder(folder.m_path, SystemErrorText(errno));
    folder.m_identity = IdentityOf(status);
    return folder;
}

bool OpenFolder::SubfolderIdentity(QByteArrayView name, Identity& identity) const
{
    // The view need not end in a null byte, which the system call requires; the copy does.
    const QByteArray entry = name.toByteArray();
    struct stat status
    {
    };
    if (RetryInterrupted([&] {
            return ::fstatat(m_fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW);
        }) != 0 ||
        !S_ISDIR(status.st_mode))
        return false;
    identity = IdentityOf(status);
    return true;
}

OpenFolder OpenFolder::Subfolder(QByteArrayView name, const Identity& listed) const
{
    const QByteArray entry = name.toByteArray();
    OpenFolder folder(SubfolderPath(m_path, name));
    // O_NOFOLLOW: a link put in the folder's place is refused by the open
    // itself, so that nothing can be swapped in between a check and the open.
    folder.m_fd = RetryInterrupted([&] {
        return ::openat(m_fd, entry.constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    });
    if (folder.m_fd == -1) {
        // Kept now, because the fstatat below may overwrite errno.
        const int error = errno;
        struct stat status
        {
        };
        if (::fstatat(m_fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            ReplacedByALink(folder.m_path);
        CannotReadFolder(folder.m_path, SystemErrorText(error));
    }
    struct stat status
    {
    };
    if (::fstat(folder.m_fd, &status) != 0)
        CannotReadFolder(folder.m_path, SystemErrorText(errno));
    // Taken from the open descriptor, not the name: if inode 40 was listed and 41 got opened, the
    // comparison fails.
    folder.m_identity = IdentityOf(status);
    if (folder.m_identity != listed)
        ReplacedByAnother(folder.m_path);
    return folder;
}

FolderEntries OpenFolder::Read() const
{
    return ReadFolderAt(m_fd, m_path);
}
