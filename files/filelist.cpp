/*
 * Holds the sorted names of one folder that match a pattern, read here or handed over from another
 * listing. Both ways first empty the list and then go through Take, which filters, checks the
 * count, sorts and publishes. Changes to the names pass through SetNames, so a view is told before
 * and after each one, twice for a successful reading.
 */
#include "filelist.h"

#include "failure.h"
#include "folderlisting.h"
#include "nativename.h"
#include "paths.h"

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

FileList::FileList() : m_path(CurrentFolder()), m_pattern(u"*"_s) {}

void FileList::SetNames(NameList names)
{
    if (m_aboutToChange)
        m_aboutToChange();
    m_names = std::move(names);
    if (m_changed)
        m_changed();
}

QString FileList::Path() const
{
    return DisplayName(m_path);
}

// Reads again even when the path is the same, unlike SetPattern.
void FileList::SetNativePath(const QByteArray& nativePath)
{
    m_path = nativePath;
    Refresh();
}

void FileList::SetPattern(const QString& pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    Refresh();
}

void FileList::Refresh()
{
    // Nothing of the last reading may stay if this one fails.
    SetNames({});
    Take(ReadFolder(m_path).files);
}

void FileList::SetListing(const QByteArray& nativePath, NameList files, const QString& pattern)
{
    // Set directly, as SetPattern would read the folder from disk.
    m_pattern = pattern;
    SetListing(nativePath, std::move(files));
}

void FileList::SetListing(const QByteArray& nativePath, NameList files)
{
    m_path = nativePath;
    SetNames({});
    Take(std::move(files));
}

void FileList::Take(NameList names)
{
    names.KeepMatching(m_pattern);
    // Counted after filtering, so a huge folder is fine while at most 32767 names match. Throwing
    // here leaves the list empty, as the callers cleared it.
    if (names.Count() > std::numeric_limits<qint16>::max()) {
        const QString folder = Path();
        throw Failure(Orvanel::tr("The folder “%1” holds %2 files that match “%3”; "
                                  "at most %4 can be listed. orvanel-list, the command-line "
                                  "lister, lists a folder of any size.")
                          .arg(folder)
                          .arg(names.Count())
                          .arg(m_pattern)
                          .arg(std::numeric_limits<qint16>::max()),
                      folder);
    }
    names.Sort();
    SetNames(std::move(names));
}

qint16 FileList::ListCount() const
{
    // The cast cannot lose bits, because Take refuses larger counts.
    return qint16(m_names.Count());
}

void FileList::CheckIndex(qint16 index) const
{
    if (index < 0 || index >= m_names.Count())
        throw std::out_of_range("file list index out of range");
}

QString FileList::List(qint16 index) const
{
    CheckIndex(index);
    return m_names.Display(index);
}

QByteArrayView FileList::NativeList(qint16 index) const
{
    CheckIndex(index);
    return m_names.Native(index);
}
