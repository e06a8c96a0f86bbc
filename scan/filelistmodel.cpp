/*
 * Serves the names of a NameList to Qt's views as one flat list, making a row's text only when a
 * view asks for it.
 */
#include "filelistmodel.h"

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::SetNames(NameList names)
{
    // The reset must enclose the swap, so that views drop indexes into the old names.
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole)
        return {};
    return m_names.Display(index.row());
}
