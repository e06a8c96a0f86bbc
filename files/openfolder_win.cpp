#include "openfolder.h"

#include "failure.h"
#include "paths.h"

#include <string>
#include <utility>

#include <windows.h>

// Folders are opened by their extended paths, as their files are: one
// deeper than MAX_PATH, or named as a device or with a dot or a space at its
// end, opens as it is named.

namespace {

// Opened without FILE_SHARE_DELETE, the folder cannot be renamed, removed or
// replaced while it is held, nor can any folder above it be renamed.
// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, so that it
// can be told from a folder at the moment of the open.
HANDLE OpenHandle(const QByteArray& nativePath, BY_HANDLE_FILE_INFORMATION& info, DWORD& error)
{
    const std::wstring path = ExtendedPath(nativePath);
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

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_identity(other.m_identity),
      m_handle(std::exchange(other.m_handle, nullptr))
{}

OpenFolder::~OpenFolder()
{
    if (m_handle)
        CloseHandle(m_handle);
}

OpenFolder OpenFolder::AtPath(QByteArray nativePath)
{
    OpenFolder folder(std::move(nativePath));
    BY_HANDLE_FILE_INFORMATION info{};
    // The folder as named: a link given by the caller is followed.
    const std::wstring path = ExtendedPath(folder.m_path);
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
    const std::wstring path = ExtendedPath(SubfolderPath(m_path, name));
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
    const std::wstring path = ExtendedPath(folder.m_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        ReplacedByALink(folder.m_path);
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ReplacedByAnother(folder.m_path);
    folder.m_identity = IdentityOf(info);
    return folder;
}

FolderEntries OpenFolder::Read() const
{
    // Held open, the folder listed by its path is the one that was opened.
    return ReadFolder(m_path);
}
