// A library planted in the folder the program starts in, under the name of
// one the program might load. Loaded, it leaves a mark in that folder; the
// program must never load it.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

void LeaveMark()
{
#ifdef _WIN32
    HANDLE file = CreateFileW(L"planted-library-loaded", FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, "loaded\n", 7, &written, nullptr);
        CloseHandle(file);
    }
#else
    const int fd = ::open("planted-library-loaded", O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd != -1) {
        [[maybe_unused]] const ssize_t written = ::write(fd, "loaded\n", 7);
        ::close(fd);
    }
#endif
}

#ifndef _WIN32
[[gnu::constructor]] void Loaded()
{
    LeaveMark();
}
#endif

} // namespace

#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        LeaveMark();
    return TRUE;
}
#endif
