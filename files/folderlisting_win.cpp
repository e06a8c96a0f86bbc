#include "folderlisting.h"

#include "failure.h"
#include "paths.h"

#include <memory>
#include <string>
#include <string_view>

#include <windows.h>

FolderEntries ReadFolder(const QByteArray& nativeFolder)
{
    FolderEntries entries;
    // By the extended form, as its files are opened: a folder deeper than
    // MAX_PATH, or named as a device or with a dot or space at its end,
    // lists as it is named.
    const std::wstring folder = ExtendedPath(nativeFolder);
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (found == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No entry at all, not even "." (the root of an empty drive).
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
