#include "openfolder.h"

#include "failure.h"
#include "interrupted.h"
#include "nativename.h"
#include "paths.h"

#include <utility>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString BecameALink()
{
    return Orvanel::tr(
        "it was replaced by a link after its folder was listed, and is not followed");
}

QString BecameAnother()
{
    return Orvanel::tr("it was replaced by another folder after its folder was listed");
}

#ifdef Q_OS_UNIX
OpenFolder::Identity IdentityOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}
#endif

} // namespace

OpenFolder::OpenFolder(QByteArray nativePath) : m_path(std::move(nativePath)) {}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_identity(other.m_identity)
{
#ifdef Q_OS_WIN
    m_handle = std::exchange(other.m_handle, nullptr);
#else
    m_fd = std::exchange(other.m_fd, -1);
#endif
}

OpenFolder::~OpenFolder()
{
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(m_handle);
#else
    if (m_fd != -1)
        ::close(m_fd);
#endif
}

#ifdef Q_OS_UNIX

OpenFolder OpenFolder::AtPath(QByteArray nativePath)
{
    OpenFolder folder(std::move(nativePath));
    folder.m_fd = RetryInterrupted([&folder] {
        return ::open(folder.m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    });
    struct stat status
    {
    };
    if (folder.m_fd == -1 || ::fstat(folder.m_fd, &status) != 0)
        CannotReadFolder(folder.m_path, SystemErrorText(errno));
    folder.m_identity = IdentityOf(status);
    return folder;
}

bool OpenFolder::SubfolderIdentity(QByteArrayView name, Identity& identity) const
{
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
        const int error = errno;
        struct stat status
        {
        };
        if (::fstatat(m_fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            CannotReadFolder(folder.m_path, BecameALink());
        CannotReadFolder(folder.m_path, SystemErrorText(error));
    }
    struct stat status
    {
    };
    if (::fstat(folder.m_fd, &status) != 0)
        CannotReadFolder(folder.m_path, SystemErrorText(errno));
    folder.m_identity = IdentityOf(status);
    if (folder.m_identity != listed)
        CannotReadFolder(folder.m_path, BecameAnother());
    return folder;
}

FolderEntries OpenFolder::Read() const
{
    return ReadFolderAt(m_fd, m_path);
}

#else

namespace {

// Opened without FILE_SHARE_DELETE, the folder cannot be renamed, removed or
// replaced while it is held, nor can any folder above it be renamed.
// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, so that it
// can be told from a folder at the moment of the open.
HANDLE OpenHandle(const QByteArray& nativePath, BY_HANDLE_FILE_INFORMATION& info, DWORD& error)
{
    const std::wstring path = WideName(nativePath);
    HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    if (!GetFileInformationByHandle(handle, &info)) {
        error = GetLastError();
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

OpenFolder::Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {quint64(info.dwVolumeSerialNumber),
            (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

OpenFolder OpenFolder::AtPath(QByteArray nativePath)
{
    OpenFolder folder(std::move(nativePath));
    BY_HANDLE_FILE_INFORMATION info{};
    // The folder as named: a link given by the caller is followed.
    const std::wstring path = WideName(folder.m_path);
    HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // What is missing is a folder, as the system says when it lists one.
        const DWORD error = GetLastError();
        CannotReadFolder(
            folder.m_path,
            WindowsErrorText(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error));
    }
    folder.m_handle = handle;
    if (!GetFileInformationByHandle(handle, &info))
        CannotReadFolder(folder.m_path, WindowsErrorText(GetLastError()));
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotReadFolder(folder.m_path, WindowsErrorText(ERROR_DIRECTORY));
    folder.m_identity = IdentityOf(info);
    return folder;
}

bool OpenFolder::SubfolderIdentity(QByteArrayView name, Identity& identity) const
{
    const std::wstring path = WideName(SubfolderPath(m_path, name));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Windows' listing gives no file index: the open checks what it finds.
    identity = {};
    return true;
}

OpenFolder OpenFolder::Subfolder(QByteArrayView name, const Identity&) const
{
    OpenFolder folder(SubfolderPath(m_path, name));
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = 0;
    folder.m_handle = OpenHandle(folder.m_path, info, error);
    if (!folder.m_handle)
        CannotReadFolder(folder.m_path, WindowsErrorText(error));
    // Held without delete sharing, the name now stays what was opened; its
    // attributes are asked once more by name, since Wine opens the target
    // of a Unix link even where the flag asks for the link itself.
    const std::wstring path = WideName(folder.m_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        CannotReadFolder(folder.m_path, BecameALink());
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotReadFolder(folder.m_path, BecameAnother());
    folder.m_identity = IdentityOf(info);
    return folder;
}

FolderEntries OpenFolder::Read() const
{
    // Held open, the folder listed by its path is the one that was opened.
    return ReadFolder(m_path);
}

#endif
