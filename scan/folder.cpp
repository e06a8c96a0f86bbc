#include "folder.h"

#include "failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <numeric>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("Orvanel", text);
}

[[noreturn]] void CannotRead(const QByteArray& folder, const QString& reason)
{
    const QString shown = DisplayName(folder);
    throw Failure(Tr("Cannot read the folder “%1”: %2.").arg(shown, reason), shown);
}

#ifdef Q_OS_UNIX
QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsOfKind(DIR* dir, const dirent* entry, EntryKind kind)
{
    const unsigned char wanted = kind == EntryKind::Files ? DT_REG : DT_DIR;
    if (entry->d_type == wanted)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    // A link is what it points at; a dangling one is nothing.
    struct stat target{};
    if (::fstatat(::dirfd(dir), entry->d_name, &target, 0) != 0)
        return false;
    return kind == EntryKind::Files ? S_ISREG(target.st_mode) : S_ISDIR(target.st_mode);
}
#endif

} // namespace

QString DisplayName(const QByteArray& native)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(native);
#else
    return QFile::decodeName(native);
#endif
}

std::vector<FolderEntry> ReadFolder(const QByteArray& nativeFolder, EntryKind kind)
{
    std::vector<FolderEntry> entries;
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        CannotRead(nativeFolder, ErrnoText(errno));
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                CannotRead(nativeFolder, ErrnoText(error));
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        if (!IsOfKind(dir, entry, kind))
            continue;
        QByteArray native(entry->d_name);
        QString display = QFile::decodeName(native);
        entries.push_back({std::move(native), std::move(display)});
    }
#else
    const QDir dir(DisplayName(nativeFolder));
    if (!dir.exists())
        CannotRead(nativeFolder, Tr("it does not exist"));
    // Without QDir::Hidden and QDir::System, hidden and system entries stay out.
    const QDir::Filters filters =
        (kind == EntryKind::Files ? QDir::Files : QDir::Dirs) | QDir::NoDotAndDotDot;
    const QStringList names = dir.entryList(filters, QDir::NoSort);
    if (names.isEmpty() && !dir.isReadable())
        CannotRead(nativeFolder, Tr("access is denied"));
    entries.reserve(size_t(names.size()));
    for (const QString& name : names)
        entries.push_back({name.toUtf8(), name});
#endif
    return entries;
}

void SortEntries(std::vector<FolderEntry>& entries)
{
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const FolderEntry& entry : entries)
        keys.push_back(entry.display.toCaseFolded());
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int byKey = QString::compare(keys[a], keys[b], Qt::CaseSensitive); byKey != 0)
            return byKey < 0;
        return entries[a].native < entries[b].native;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const size_t at : order)
        sorted.push_back(std::move(entries[at]));
    entries = std::move(sorted);
}

bool WildcardMatch(QStringView name, QStringView pattern)
{
    const auto same = [](QChar a, QChar b) {
        return a == b || a.toCaseFolded() == b.toCaseFolded();
    };
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QByteArray CurrentFolder()
{
#ifdef Q_OS_UNIX
    QByteArray path(4096, Qt::Uninitialized);
    while (!::getcwd(path.data(), size_t(path.size()))) {
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        path.resize(path.size() * 2);
    }
    path.truncate(qsizetype(std::strlen(path.constData())));
    return path;
#else
    return QDir::toNativeSeparators(QDir::currentPath()).toUtf8();
#endif
}

QByteArray FullPath(const QByteArray& nativeFolder, const QByteArray& nativeName)
{
#ifdef Q_OS_WIN
    constexpr char separator = '\\';
#else
    constexpr char separator = '/';
#endif
    QByteArray path;
    path.reserve(nativeFolder.size() + 1 + nativeName.size());
    path += nativeFolder;
    path += separator;
    path += nativeName;
    return path;
}
