#pragma once

#include "folder.h"

#include <QAbstractListModel>

#include <vector>

// The names a file list holds, in its order.
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListModel)

public:
    explicit FileListModel(QObject* parent = nullptr);

    const std::vector<FolderEntry>& Entries() const { return m_entries; }
    void SetEntries(std::vector<FolderEntry> entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<FolderEntry> m_entries;
};
