#include "librarysearch.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void KeepLibrariesOutOfCurrentFolder()
{
#ifdef Q_OS_WIN
    // The program's folder, System32 and folders added on purpose; never the
    // current folder or PATH. The empty string also drops the current folder
    // from the search that LoadLibrary makes without flags.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryW(L"");
#endif
}
