#include "dirmodel.h"

#include "folderlisting.h"
#include "nativename.h"
#include "failure.h"
#include "paths.h"
#include "plaintext.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

DirModel::DirModel(QObject* parent)
    : QAbstractListModel(parent),
      m_openIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon)),
      m_closedIcon(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon))
{}

NameList DirModel::SetNativePath(const QByteArray& nativePath)
{
    FolderEntries entries = ReadFolder(nativePath);
    NameList& children = entries.folders;
    children.Sort();

    std::vector<Row> rows;
    const std::vector<QByteArray> trail = FolderTrail(nativePath);
    rows.reserve(trail.size() + children.size());
    for (const QByteArray& folder : trail)
        rows.push_back({folder, DisplayName(LastComponent(folder)), int(rows.size())});
    const int childDepth = int(trail.size());
    for (qsizetype child = 0; child < children.size(); ++child)
        rows.push_back({SubfolderPath(trail.back(), children.Native(child).toByteArray()),
                        children.Display(child), childDepth});

    beginResetModel();
    m_rows = std::move(rows);
    m_path = trail.back();
    m_openRow = int(trail.size()) - 1;
    endResetModel();
    return std::move(entries.files);
}

QByteArray DirModel::NativePathAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].native : QByteArray();
}

int DirModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DirModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.display;
    case Qt::ToolTipRole:
        return PlainToolTip(DisplayName(row.native));
    case Qt::DecorationRole:
        return index.row() <= m_openRow ? m_openIcon : m_closedIcon;
    case Qt::FontRole:
        if (index.row() == m_openRow) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        // What the indent and the icons show.
        return index.row() == m_openRow
                   ? Tr("level %1, the open folder").arg(row.depth + 1)
               : index.row() < m_openRow ? Tr("level %1, a folder above the open one").arg(row.depth + 1)
                                         : Tr("level %1, a subfolder").arg(row.depth + 1);
    case DepthRole:
        return row.depth;
    default:
        return {};
    }
}
