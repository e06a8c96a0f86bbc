/*
 * Keeps a list view filled with the files of one folder whose names match a wildcard pattern. A
 * new folder or a changed pattern leads to Refresh, which empties the model, reads, filters,
 * checks the count, sorts and fills the model again. The accessors answer from the model, so an
 * index holds only until the next Refresh.
 */
#include "filelist.h"

#include "failure.h"
#include "filelistmodel.h"

#include <QCoreApplication>
#include <QFile>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

FileList::FileList(QWidget* parent)
    : QListView(parent), m_model(new FileListModel(this)), m_path(CurrentFolder()),
      m_pattern(u"*"_s)
{
    // The folder is only noted here, not read: the list has no rows until the first Refresh.
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

FileList::~FileList() = default;

QString FileList::Path() const
{
    return DisplayName(m_path);
}

void FileList::SetPath(const QString& path)
{
#ifdef Q_OS_WIN
    SetNativePath(path.toUtf8());
#else
    SetNativePath(QFile::encodeName(path));
#endif
}

void FileList::SetNativePath(const QByteArray& nativePath)
{
    // Set before the reading, so that Path() names the new folder even when Refresh throws.
    m_path = nativePath;
    Refresh();
}

void FileList::SetPattern(const QString& pattern)
{
    // The same pattern does not read the folder again; call Refresh to pick up changes on disk.
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    Refresh();
}

void FileList::Refresh()
{
    // Nothing of the last reading may stay if this one fails.
    m_model->SetEntries({});
    std::vector<FolderEntry> entries = ReadFolder(m_path, EntryKind::Files);
    std::erase_if(entries, [this](const FolderEntry& entry) {
        return !WildcardMatch(entry.display, m_pattern);
    });
    // 32767 matches pass and 32768 throw, with the model left empty. The cast in ListCount relies
    // on this limit.
    if (entries.size() > size_t(std::numeric_limits<qint16>::max())) {
        const QString folder = Path();
        throw Failure(QCoreApplication::translate(
                          "Orvanel", "The folder “%1” holds %2 files that match “%3”; "
                                     "at most %4 can be listed.")
                          .arg(folder)
                          .arg(entries.size())
                          .arg(m_pattern)
                          .arg(std::numeric_limits<qint16>::max()),
                      folder);
    }
    SortEntries(entries);
    m_model->SetEntries(std::move(entries));
}

qint16 FileList::ListCount() const
{
    return qint16(m_model->Entries().size());
}

const FolderEntry& FileList::Entry(qint16 index) const
{
    // Valid indexes run from 0 to ListCount() - 1, so an empty list throws for any index.
    if (index < 0 || size_t(index) >= m_model->Entries().size())
        throw std::out_of_range("file list index out of range");
    return m_model->Entries()[size_t(index)];
}

QString FileList::List(qint16 index) const
{
    return Entry(index).display;
}

const QByteArray& FileList::NativeList(qint16 index) const
{
    return Entry(index).native;
}
