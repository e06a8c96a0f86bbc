#include "dirlist.h"

#include "dirmodel.h"
#include "nativename.h"
#include "paths.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

// Indents each folder one step deeper than the one above it.
class IndentDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(Indent(option, index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        const int step = option.fontMetrics.averageCharWidth();
        return index.data(DirModel::DepthRole).toInt() * step;
    }
};

} // namespace

DirList::DirList(QWidget* parent) : QListView(parent), m_model(new DirModel(this))
{
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirList::RequestOpen);
    try {
        m_model->SetNativePath(CurrentFolder());
    } catch (...) {
        // The current directory may be gone; the root is always there to start from.
        m_model->SetNativePath(FolderTrail(CurrentFolder()).front());
    }
    ShowOpenFolder();
}

DirList::~DirList() = default;

QString DirList::Path() const
{
    return DisplayName(m_model->NativePath());
}

const QByteArray& DirList::NativePath() const
{
    return m_model->NativePath();
}

void DirList::SetNativePath(const QByteArray& nativePath)
{
    const QByteArray before = m_model->NativePath();
    m_model->SetNativePath(nativePath);
    ShowOpenFolder();
    if (m_model->NativePath() != before)
        Q_EMIT Change();
}

void DirList::SetPath(const QString& path)
{
    SetNativePath(NativeName(path));
}

void DirList::ShowOpenFolder()
{
    const QModelIndex open = m_model->index(m_model->OpenRow());
    setCurrentIndex(open);
    scrollTo(open, QAbstractItemView::PositionAtCenter);
}

void DirList::RequestOpen(const QModelIndex& index)
{
    if (index.isValid())
        Q_EMIT openRequested(m_model->NativePathAt(index.row()));
}

void DirList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RequestOpen(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

#include "dirlist.moc"
