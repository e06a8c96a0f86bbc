/*
 * Declares a read-only list model that owns its names, which are replaced only as a whole through
 * SetNames.
 */
#pragma once

#include "namelist.h"

#include <QAbstractListModel>

// The names a file list holds, in its order.
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListModel)

public:
    explicit FileListModel(QObject* parent = nullptr);

    // Views taken from these names must not outlive the next SetNames.
    const NameList& Names() const { return m_names; }
    void SetNames(NameList names);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    NameList m_names;
};
