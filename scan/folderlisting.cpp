/*
 * Lists the entries of one kind in a folder, appending their native names to a NameList as they
 * come. On Unix each directory entry is judged by its own type where that suffices and by a stat
 * of its target otherwise; elsewhere QDir does the filtering. Failures to read the folder go
 * through CannotRead, which throws, so the names gathered until then are not returned.
 */
#include "folderlisting.h"

#include "failure.h"
#include "nativename.h"

#include <QDir>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void CannotRead(const QByteArray& folder, const QString& reason)
{
    const QString shown = DisplayName(folder);
    throw Failure(Tr("Cannot read the folder “%1”: %2.").arg(shown, reason), shown);
}

#ifdef Q_OS_UNIX
bool IsOfKind(DIR* dir, const dirent* entry, EntryKind kind)
{
    const unsigned char wanted = kind == EntryKind::Files ? DT_REG : DT_DIR;
    if (entry->d_type == wanted)
        return true;
    // Sockets, pipes and devices end here, as does a folder when files are wanted.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    // A link is what it points at; a dangling one is nothing.
    struct stat target
    {
    };
    // With flags of 0 this looks at the link's target, so a link to a folder counts as a folder.
    if (::fstatat(::dirfd(dir), entry->d_name, &target, 0) != 0)
        return false;
    return kind == EntryKind::Files ? S_ISREG(target.st_mode) : S_ISDIR(target.st_mode);
}
#endif

} // namespace

NameList ReadFolder(const QByteArray& nativeFolder, EntryKind kind)
{
    NameList entries;
#ifdef Q_OS_UNIX
    // A null handle is not passed to closedir; an open one is closed even when an error throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(nativeFolder.constData()), &::closedir);
    if (!dir)
        CannotRead(nativeFolder, SystemErrorText(errno));
    for (;;) {
        // Without this, an errno left by a failed fstatat would make the normal end look like a
        // read error.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                CannotRead(nativeFolder, SystemErrorText(errno));
            break;
        }
        // Tested before the kind, which saves a stat for hidden links.
        if (entry->d_name[0] == '.')
            continue;
        if (!IsOfKind(dir.get(), entry, kind))
            continue;
        entries.Append(QByteArrayView(entry->d_name));
    }
#else
    const QDir dir(DisplayName(nativeFolder));
    if (!dir.exists())
        CannotRead(nativeFolder, Tr("it does not exist"));
    // Without QDir::Hidden and QDir::System, hidden and system entries stay out.
    const QDir::Filters filters =
        (kind == EntryKind::Files ? QDir::Files : QDir::Dirs) | QDir::NoDotAndDotDot;
    const QStringList names = dir.entryList(filters, QDir::NoSort);
    // Tells a folder that may not be read from one without matching entries, which returns an
    // empty list.
    if (names.isEmpty() && !dir.isReadable())
        CannotRead(nativeFolder, Tr("access is denied"));
    for (const QString& name : names)
        entries.Append(name.toUtf8());
#endif
    return entries;
}
