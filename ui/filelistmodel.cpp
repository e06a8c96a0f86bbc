/*
 * Reads the names straight from the file list and keeps no copy, so changes to them must stand
 * between BeginReset and EndReset.
 */
#include "filelistmodel.h"

#include "filelist.h"

FileListModel::FileListModel(const FileList& files, QObject* parent)
    : QAbstractListModel(parent), m_files(files)
{}

void FileListModel::BeginReset()
{
    beginResetModel();
}

void FileListModel::EndReset()
{
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // Names have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_files.Names().Count());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole)
        return {};
    return m_files.Names().Display(index.row());
}
