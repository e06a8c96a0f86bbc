#pragma once

#include <QAbstractListModel>

class FileList;

// The names a file list holds, in its order.
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListModel)

public:
    explicit FileListModel(const FileList& files, QObject* parent = nullptr);

    // Around a change of the file list's names.
    void BeginReset();
    void EndReset();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const FileList& m_files;
};
