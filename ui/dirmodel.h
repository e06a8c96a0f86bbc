#pragma once

#include <QAbstractListModel>
#include <QIcon>

#include "namelist.h"

#include <vector>

// The rows of the directory list: the ancestors of the open folder from the
// root down, the open folder itself, then its subfolders, sorted. Each row
// knows its depth, for indenting, and its native path, for opening.
class DirModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirModel)

public:
    enum Role { DepthRole = Qt::UserRole + 1 };

    explicit DirModel(QObject* parent = nullptr);

    const QByteArray& NativePath() const { return m_path; }
    // Reads `nativePath` and shows it as the open folder, with its
    // subfolders. Returns the folder's files from the same listing. Throws
    // Failure, with nothing changed, when the folder cannot be read.
    NameList SetNativePath(const QByteArray& nativePath);

    // The row of the open folder.
    int OpenRow() const { return m_openRow; }
    QByteArray NativePathAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        QByteArray native;
        QString display;
        int depth = 0;
    };

    std::vector<Row> m_rows;
    QByteArray m_path;
    int m_openRow = -1;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};
