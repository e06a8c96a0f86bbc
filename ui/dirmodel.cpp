/*
 * Turns one folder into a flat list of rows: its trail from the root down, then its subfolders,
 * sorted. SetNativePath() does the reading and replaces the rows in one reset; data() answers from
 * the stored rows and tells ancestor, open folder and subfolder apart by comparing the row with
 * m_openRow.
 */
#include "dirmodel.h"

#include "failure.h"
#include "folderlisting.h"
#include "nativename.h"
#include "paths.h"
#include "plaintext.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace {

// A folder drawn here, open or closed, so that the two look different in
// every style (the styles' own two are often the same picture).
QPixmap FolderDrawing(bool open, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes are given on a 16-unit grid: at size 32 the scale is 2 and x 1.5 lands on pixel
    // 3.
    painter.scale(size / 16.0, size / 16.0);
    const QColor back(0xC8, 0x8F, 0x2A);
    const QColor front(0xF2, 0xC1, 0x4E);
    painter.setPen(QPen(QColor(0x7A, 0x55, 0x12), 0.8));
    painter.setBrush(back);
    painter.drawPolygon(
        QPolygonF{{1.5, 3}, {6, 3}, {7.5, 4.5}, {14.5, 4.5}, {14.5, 13.5}, {1.5, 13.5}});
    painter.setBrush(front);
    if (open) // the front flap folds down and out
        painter.drawPolygon(QPolygonF{{3.5, 7}, {15.5, 7}, {13.5, 13.5}, {1.5, 13.5}});
    else
        painter.drawRect(QRectF(1.5, 6, 13, 7.5));
    painter.end();
    return pixmap;
}

// The folder drawn at the sizes a list shows, at scales 1 to 3.
QIcon FolderIcon(bool open)
{
    QIcon icon;
    // A 16-pixel icon at scales 1, 1.5, 2 and 3.
    for (const int side : {16, 24, 32, 48})
        icon.addPixmap(FolderDrawing(open, side));
    return icon;
}

} // namespace

DirModel::DirModel(QObject* parent)
    : QAbstractListModel(parent), m_openIcon(FolderIcon(true)), m_closedIcon(FolderIcon(false))
{}

NameList DirModel::SetNativePath(const QByteArray& nativePath)
{
    // The reading comes before beginResetModel(), so a Failure leaves the old rows and path in
    // place. For /a/b with subfolders x and y the rows are /, a, b, x, y with depths 0, 1, 2, 3,
    // 3, and the open row is 2.
    FolderEntries entries = ReadFolder(nativePath);
    NameList& children = entries.folders;
    children.Sort();

    std::vector<Row> rows;
    const std::vector<QByteArray> trail = FolderTrail(nativePath);
    rows.reserve(trail.size() + children.Count());
    for (const QByteArray& folder : trail)
        rows.push_back({folder, DisplayName(LastComponent(folder)), int(rows.size())});
    const int childDepth = int(trail.size());
    for (qsizetype child = 0; child < children.Count(); ++child)
        rows.push_back({SubfolderPath(trail.back(), children.Native(child).toByteArray()),
                        children.Display(child), childDepth});

    beginResetModel();
    m_rows = std::move(rows);
    // Set after the last use of nativePath, which may refer to m_path itself when the open folder
    // is read again.
    m_path = trail.back();
    m_openRow = int(trail.size()) - 1;
    endResetModel();
    // A member of a local object is not moved on return by itself, so without the explicit move
    // the names would be copied.
    return std::move(entries.files);
}

QByteArray DirModel::NativePathAt(int row) const
{
    // The sign is checked before the cast, which would turn -1 into a huge index.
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
                   ? Orvanel::tr("level %1, the open folder").arg(row.depth + 1)
               : index.row() < m_openRow
                   ? Orvanel::tr("level %1, a folder above the open one").arg(row.depth + 1)
                   : Orvanel::tr("level %1, a subfolder").arg(row.depth + 1);
    case DepthRole:
        return row.depth;
    default:
        return {};
    }
}
