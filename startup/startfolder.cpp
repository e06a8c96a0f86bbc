#include "startfolder.h"

#include "nativename.h"
#include "paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#include <QDir>
#include <QStandardPaths>

#include <optional>
#include <string>
#include <tuple>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString CurrentFolderShown()
{
    return DisplayName(CurrentFolder());
}

// The folder part of a path to a file, as given: "." where it has none.
QByteArray FolderOf(const QByteArray& path)
{
    qsizetype at = path.size();
    const auto separator = [](char c) {
#ifdef Q_OS_WIN
        return c == '\\' || c == '/' || c == ':';
#else
        return c == '/';
#endif
    };
    while (at > 0 && !separator(path[at - 1]))
        --at;
    if (at == 0)
        return QByteArray(".");
#ifdef Q_OS_WIN
    // "C:" alone is the current folder of drive C:; "C:\" is its root.
    if (at == 2 && path[1] == ':')
        return path.first(2) + '\\';
#endif
    return at == 1 ? path.first(1) : path.first(at - 1);
}

#ifdef Q_OS_WIN
// Which folder a path names, as the file system knows it: a name can be
// written in many ways (case, short names, a separator at the end).
std::optional<std::tuple<DWORD, DWORD, DWORD>> FolderIdentity(const std::wstring& path)
{
    const HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(folder, &information);
    CloseHandle(folder);
    if (!known)
        return std::nullopt;
    return std::tuple(information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow);
}

bool IsCurrentFolder(const std::wstring& path)
{
    const auto current = FolderIdentity(L".");
    return current && current == FolderIdentity(path);
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}
#else
bool IsCurrentFolder(const QByteArray& path)
{
    struct stat current
    {
    };
    struct stat other
    {
    };
    return ::stat(".", &current) == 0 && ::stat(path.constData(), &other) == 0 &&
           current.st_dev == other.st_dev && current.st_ino == other.st_ino;
}

// The home folder as the system gives it, bytes and all.
QByteArray HomeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty())
        if (const passwd* user = ::getpwuid(::getuid()))
            home = user->pw_dir;
    return home;
}
#endif

} // namespace

bool EnterUsersFolderIfSystemsChosen()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    if (!IsCurrentFolder(programFolder.toStdWString()) && !IsCurrentFolder(SystemFolder()))
        return false;
    // Each user's own, looked up as this user: a folder written into a
    // shortcut at install would be the installing user's.
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        const std::wstring wide = QDir::toNativeSeparators(folder).toStdWString();
        if (!folder.isEmpty() && SetCurrentDirectoryW(wide.c_str()))
            return true;
    }
    return false;
#else
    if (!IsCurrentFolder(QFile::encodeName(programFolder)) && !IsCurrentFolder("/"))
        return false;
    const QByteArray home = HomeFolder();
    return !home.isEmpty() && ::chdir(home.constData()) == 0;
#endif
}

std::optional<Failure> EnterStartFolder(const QByteArray& givenArgument)
{
    QString reason;
#ifdef Q_OS_WIN
    // No Windows name holds a ", so one at the end stood for the backslash
    // before a closing quote, which the argument rules read as a quote:
    // "C:\" arrives as C:", as Explorer passes the root of a drive.
    QByteArray nativeArgument = givenArgument;
    if (nativeArgument.endsWith('"'))
        nativeArgument[nativeArgument.size() - 1] = '\\';
    const std::wstring given = QString::fromUtf8(nativeArgument).toStdWString();
    const DWORD attributes = GetFileAttributesW(given.c_str());
    QByteArray folder = nativeArgument;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        folder = FolderOf(nativeArgument);
    const std::wstring wide = QString::fromUtf8(folder).toStdWString();
    if (attributes == INVALID_FILE_ATTRIBUTES)
        reason = WindowsErrorText(GetLastError());
    else if (!SetCurrentDirectoryW(wide.c_str()))
        reason = WindowsErrorText(GetLastError());
#else
    const QByteArray& nativeArgument = givenArgument;
    struct stat status
    {
    };
    QByteArray folder = nativeArgument;
    if (::stat(nativeArgument.constData(), &status) != 0)
        reason = SystemErrorText(errno);
    else if (!S_ISDIR(status.st_mode))
        folder = FolderOf(nativeArgument);
    if (reason.isEmpty() && ::chdir(folder.constData()) != 0)
        reason = SystemErrorText(errno);
#endif
    if (reason.isEmpty())
        return std::nullopt;
    const QString shown = DisplayName(nativeArgument);
    return Failure(Orvanel::tr("Cannot start in “%1”: %2. Orvanel opens in “%3”.")
                       .arg(shown, reason, CurrentFolderShown()),
                   shown);
}

Failure TooManyStartFolders(const QByteArray& firstNativeArgument, int count)
{
    const QString shown = DisplayName(firstNativeArgument);
    return Failure(Orvanel::tr("Orvanel starts in one folder, and was given %1, “%2” first. It "
                               "opens in “%3”.")
                       .arg(QString::number(count), shown, CurrentFolderShown()),
                   shown);
}
