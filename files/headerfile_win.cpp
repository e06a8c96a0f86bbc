#include "headerfile.h"

#include "failure.h"
#include "paths.h"

#include <string>

#include <windows.h>

// Every file is opened by its whole path: on Windows a folder is held open
// only so that it stays what was listed.
void HeaderFile::Open(const OpenFolder*, QByteArrayView)
{
    // By its extended form, so that a name such as CON.3dz is a file.
    const std::wstring path = ExtendedPath(m_path);
    // Other programs may read, write and delete the file while its header is
    // read. FILE_FLAG_BACKUP_SEMANTICS lets a folder in the file's place open
    // too, so that the check below can say what it is instead of "access
    // denied".
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        OpenFailed(WindowsErrorText(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    if (!disk || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const bool folder = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        const QString reason =
            disk && !folder ? WindowsErrorText(GetLastError()) : NotAFile(folder);
        CloseHandle(handle);
        OpenFailed(reason);
    }
    m_handle = handle;
    m_size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    m_identity = {quint64(info.dwVolumeSerialNumber),
                  (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool HeaderFile::IsOpen() const
{
    return m_handle != nullptr;
}

void HeaderFile::Close()
{
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

qsizetype HeaderFile::ReadSome(qint64 offset, char* data, qsizetype size)
{
    OVERLAPPED at{};
    const auto position = quint64(offset);
    at.Offset = DWORD(position & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(position >> 32);
    DWORD got = 0;
    if (!ReadFile(m_handle, data, DWORD(size), &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        ReadFailed(WindowsErrorText(error));
    }
    return qsizetype(got);
}
