/*
 * Reads a folder into a NameList and filters, sorts and converts the names. ReadFolder appends
 * native bytes to the list's one buffer; KeepMatching and Sort then drop or reorder only the small
 * records that point into it. ASCII names are matched and compared straight from their bytes,
 * while the others go through decoded text. Path helpers join and show the same native bytes.
 */
#include "folder.h"

#include "failure.h"

#include <QDir>
#include <QFile>

#include <algorithm>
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
    // The type in the entry spares a stat call; only links and entries of unknown type go on to
    // fstatat.
    const unsigned char wanted = kind == EntryKind::Files ? DT_REG : DT_DIR;
    if (entry->d_type == wanted)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    // A link is what it points at; a dangling one is nothing.
    struct stat target
    {
    };
    // The name is resolved against the open folder, and flags of 0 follow links. A failure leaves
    // this entry out instead of ending the listing.
    if (::fstatat(::dirfd(dir), entry->d_name, &target, 0) != 0)
        return false;
    return kind == EntryKind::Files ? S_ISREG(target.st_mode) : S_ISDIR(target.st_mode);
}
#endif

} // namespace

QString DisplayName(QByteArrayView native)
{
    // Qt takes file names on Unix as UTF-8, as Windows' are here.
    return QString::fromUtf8(native);
}

QByteArray NativeName(const QString& display)
{
    return display.toUtf8();
}

NameList ReadFolder(const QByteArray& nativeFolder, EntryKind kind)
{
    NameList entries;
#ifdef Q_OS_UNIX
    // The deleter closes the folder on every way out, also when CannotRead throws.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(nativeFolder.constData()), &::closedir);
    if (!dir)
        CannotRead(nativeFolder, SystemErrorText(errno));
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared each time, since fstatat may have set it for the entry before.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                CannotRead(nativeFolder, SystemErrorText(errno));
            break;
        }
        // This drops "." and ".." too.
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
    // An unreadable folder also gives an empty list, so emptiness alone does not mean that there
    // are no entries.
    if (names.isEmpty() && !dir.isReadable())
        CannotRead(nativeFolder, Tr("access is denied"));
    for (const QString& name : names)
        entries.Append(name.toUtf8());
#endif
    return entries;
}

namespace {

bool SameIgnoringCase(char16_t a, char16_t b)
{
    if (a == b)
        return true;
    // Two ASCII characters need only the letter bit: 'A' (0x41) becomes 0x61. A mixed pair takes
    // the Unicode way, because the Kelvin sign U+212A folds to 'k'.
    if (a < 0x80 && b < 0x80) {
        const auto fold = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
        };
        return fold(a) == fold(b);
    }
    return QChar::toCaseFolded(char32_t(a)) == QChar::toCaseFolded(char32_t(b));
}

// `at(i)` gives the name's i-th character; names are matched from their
// bytes when they are ASCII and from their text otherwise.
template <typename CharAt> bool Match(qsizetype length, CharAt at, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    // The last star seen and the place in the name where the text after it is being tried. On a
    // mismatch that star takes one more character and matching resumes behind it. With "*.a" and
    // "x.b.a", the try at the first dot fails on 'b', the star grows to "x.b", and the second dot
    // matches.
    qsizetype starAt = -1;
    qsizetype nameAtStar = 0;
    while (n < length) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || SameIgnoringCase(pattern[p].unicode(), at(n)))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    // Stars left over stand for nothing, so an empty name matches "" and "**" but not "?".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool WildcardMatch(QStringView name, QStringView pattern)
{
    return Match(
        name.size(), [name](qsizetype i) { return name[i].unicode(); }, pattern);
}

QByteArrayView NameList::Native(qsizetype index) const
{
    // A bad index throws from at(). The view points into the shared buffer, so a later Append may
    // invalidate it.
    return View(m_names.at(size_t(index)));
}

QString NameList::Display(qsizetype index) const
{
    const Name& name = m_names.at(size_t(index));
    return name.ascii ? QString::fromLatin1(View(name)) : DisplayName(View(name));
}

void NameList::Append(QByteArrayView native)
{
    const bool ascii =
        std::all_of(native.begin(), native.end(), [](char c) { return uchar(c) < 0x80; });
    // The offset is the buffer's size before the bytes go in, so the record must be made first:
    // after "ab", "cde" gets offset 2 and length 3.
    m_names.push_back({m_bytes.size(), native.size(), ascii});
    m_bytes.append(native);
}

void NameList::KeepMatching(QStringView pattern)
{
    // Only records go; the bytes of dropped names stay in the buffer, which keeps the other
    // offsets valid.
    std::erase_if(m_names, [&](const Name& name) {
        if (name.ascii) {
            const QByteArrayView bytes = View(name);
            return !Match(
                bytes.size(), [bytes](qsizetype i) { return char16_t(uchar(bytes[i])); }, pattern);
        }
        return !WildcardMatch(DisplayName(View(name)), pattern);
    });
}

void NameList::Sort()
{
    // Case-folded names as UTF-8 compare as bytes. ASCII names, the usual
    // ones, fold on the fly; the others get their folded form made once.
    std::vector<QByteArray> keys(m_names.size());
    const auto folded = [&](size_t i) {
        return m_names[i].ascii ? View(m_names[i]) : QByteArrayView(keys[i]);
    };
    // The first eight folded bytes as one number decide most comparisons.
    std::vector<std::pair<quint64, size_t>> order(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (!m_names[i].ascii)
            keys[i] = DisplayName(View(m_names[i])).toCaseFolded().toUtf8();
        const QByteArrayView key = folded(i);
        quint64 prefix = 0;
        // The first byte lands highest, so that numbers order as the bytes do: "Ab" becomes
        // 0x6162000000000000. Zeros fill short names, which puts them before longer ones with the
        // same start. Keys already folded pass through AsciiLower unchanged.
        for (qsizetype at = 0; at < 8; ++at)
            prefix = prefix << 8 | (at < key.size() ? uchar(AsciiLower(key[at])) : 0u);
        order[i] = {prefix, i};
    }
    const auto compareFolded = [&](size_t a, size_t b) {
        const QByteArrayView x = folded(a);
        const QByteArrayView y = folded(b);
        const qsizetype common = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < common; ++i) {
            // Compared as uchar, since a signed char would put bytes from 0x80 up before the ASCII
            // ones.
            const uchar cx = uchar(m_names[a].ascii ? AsciiLower(x[i]) : x[i]);
            const uchar cy = uchar(m_names[b].ascii ? AsciiLower(y[i]) : y[i]);
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
        return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    };
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        // Equal prefixes settle nothing, as names may differ after the eighth byte; the full
        // comparison follows.
        if (a.first != b.first)
            return a.first < b.first;
        if (const int byFolded = compareFolded(a.second, b.second); byFolded != 0)
            return byFolded < 0;
        // "README" and "Readme" fold alike; the exact bytes put "README" first, 'E' being less
        // than 'e'.
        return View(m_names[a.second]) < View(m_names[b.second]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const auto& at : order)
        sorted.push_back(m_names[at.second]);
    m_names = std::move(sorted);
}

QByteArray CurrentFolder()
{
#ifdef Q_OS_UNIX
    QByteArray path(4096, Qt::Uninitialized);
    // ERANGE means that the buffer is too small, so it doubles from 4096 to 8192 and on; any other
    // error falls back to Qt's answer.
    while (!::getcwd(path.data(), size_t(path.size()))) {
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        path.resize(path.size() * 2);
    }
    // Cuts at the terminator, as the rest of the buffer was never initialized.
    path.truncate(qsizetype(std::strlen(path.constData())));
    return path;
#else
    return QDir::toNativeSeparators(QDir::currentPath()).toUtf8();
#endif
}

QByteArray FullPath(QByteArrayView nativeFolder, QByteArrayView nativeName)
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
