#include "folderlisting.h"

#include "failure.h"
#include "interrupted.h"
#include "nativename.h"

#include <memory>

#ifdef Q_OS_WIN
#include <string>
#include <string_view>
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void CannotReadFolder(const QByteArray& nativeFolder, const QString& reason)
{
    const QString shown = DisplayName(nativeFolder);
    throw Failure(Orvanel::tr("Cannot read the folder “%1”: %2.").arg(shown, reason), shown);
}

namespace {

#ifdef Q_OS_UNIX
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
#endif

} // namespace

#ifdef Q_OS_UNIX
namespace {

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
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    DIR* dir = own == -1 ? nullptr : ::fdopendir(own);
    if (own != -1 && !dir) {
        const int error = errno;
        ::close(own);
        errno = error;
    }
    return ReadEntries(dir, nativeFolder);
}
#else
FolderEntries ReadFolder(const QByteArray& nativeFolder)
{
    FolderEntries entries;
    std::wstring pattern = WideName(nativeFolder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (found == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No entry at all, not even "." (the root of an empty drive).
        const std::wstring folder = WideName(nativeFolder);
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return entries;
        CannotReadFolder(nativeFolder, WindowsErrorText(error));
    }
    const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(found, &FindClose);
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        // Hidden files are those with the hidden or system attribute; a
        // dot-name is an ordinary name here.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        const QByteArray native =
            QString::fromWCharArray(name.data(), qsizetype(name.size())).toUtf8();
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entries.folders.Append(native);
        else
            entries.files.Append(native);
    } while (FindNextFileW(found, &data));
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
        CannotReadFolder(nativeFolder, WindowsErrorText(error));
    return entries;
}
#endif
