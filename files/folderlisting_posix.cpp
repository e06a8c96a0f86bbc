#include "folderlisting.h"

#include "failure.h"
#include "interrupted.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an entry is after following links: a regular file, a folder, or
// neither (a dangling link, a FIFO, a socket, a device).
enum class Kind { File, Folder, Other };

Kind KindOf(DIR* dir, const dirent* entry)
{
    if (entry->d_type == DT_REG)
        return Kind::File;
    if (entry->d_type == DT_DIR)
        return Kind::Folder;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return Kind::Other;
    struct stat target
    {
    };
    if (RetryInterrupted([&] { return ::fstatat(::dirfd(dir), entry->d_name, &target, 0); }) != 0) {
        // Only what is plainly not there is left out: a link to nothing, a
        // link loop, a path through a file. Any other failure (a folder on
        // the way that may not be entered, an I/O error) keeps the entry as
        // a file, so that the scan stops at its row and says why, instead
        // of the file going missing without a word.
        const int error = errno;
        return error == ENOENT || error == ELOOP || error == ENOTDIR ? Kind::Other : Kind::File;
    }
    return S_ISREG(target.st_mode)   ? Kind::File
           : S_ISDIR(target.st_mode) ? Kind::Folder
                                     : Kind::Other;
}

DIR* OpenDir(const QByteArray& folder)
{
    for (int tries = 0;; ++tries) {
        DIR* dir = ::opendir(folder.constData());
        if (dir || errno != EINTR || tries == interruptedRetries)
            return dir;
    }
}

// readdir() leaves errno alone at the end of the folder and sets it on a
// failure; an interrupted read is tried again from where it was.
const dirent* NextEntry(DIR* dir)
{
    for (int tries = 0;; ++tries) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry || errno != EINTR || tries == interruptedRetries)
            return entry;
    }
}

FolderEntries ReadEntries(DIR* opened, const QByteArray& nativeFolder)
{
    FolderEntries entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opened, &::closedir);
    if (!dir)
        CannotReadFolder(nativeFolder, SystemErrorText(errno));
    for (;;) {
        const dirent* entry = NextEntry(dir.get());
        if (!entry) {
            if (errno != 0)
                CannotReadFolder(nativeFolder, SystemErrorText(errno));
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        switch (KindOf(dir.get(), entry)) {
        case Kind::File:
            entries.files.Append(QByteArrayView(entry->d_name));
            break;
        case Kind::Folder:
            entries.folders.Append(QByteArrayView(entry->d_name));
            break;
        case Kind::Other:
            break;
        }
    }
    return entries;
}

} // namespace

FolderEntries ReadFolder(const QByteArray& nativeFolder)
{
    return ReadEntries(OpenDir(nativeFolder), nativeFolder);
}

FolderEntries ReadFolderAt(int descriptor, const QByteArray& nativeFolder)
{
    // The listing reads through a descriptor of its own, which it closes.
    // The copy shares its read position with the folder's descriptor, left
    // at the end by the last listing: it starts again from the beginning.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    DIR* dir = own == -1 ? nullptr : ::fdopendir(own);
    if (own != -1 && !dir) {
        const int error = errno;
        ::close(own);
        errno = error;
    }
    if (dir)
        ::rewinddir(dir);
    return ReadEntries(dir, nativeFolder);
}
