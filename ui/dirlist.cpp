#include "dirlist.h"

#include "dirmodel.h"
#include "failure.h"
#include "focusdelegate.h"
#include "nativename.h"
#include "paths.h"

#include <QKeyEvent>

#include <iterator>
#include <QStyledItemDelegate>
#include <vector>

namespace {

// Indents each folder one step deeper than the one above it.
class IndentDelegate final : public FocusDelegate
{
    Q_OBJECT

public:
    using FocusDelegate::FocusDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.adjust(Indent(option, index), 0, 0, 0);
        FocusDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return FocusDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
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
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirList::RequestOpen);
    const QByteArray current = CurrentFolder();
    try {
        m_files = m_model->SetNativePath(current);
    } catch (const Failure& failure) {
        // The current directory may be gone or out of reach: the nearest
        // folder above it that still opens, at worst the root, is the start.
        const std::vector<QByteArray> trail = FolderTrail(current);
        for (auto above = std::next(trail.rbegin()); above != trail.rend() && !m_files; ++above) {
            try {
                m_files = m_model->SetNativePath(*above);
            } catch (const Failure&) {
                if (std::next(above) == trail.rend())
                    throw;
            }
        }
        if (!m_files)
            m_files = m_model->SetNativePath(trail.front());
        m_startFailure.emplace(failure.Message() + u' ' +
                                   Orvanel::tr("The window opened at “%1” instead.")
                                       .arg(DisplayName(m_model->NativePath())),
                               failure.Subject());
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
    m_files = m_model->SetNativePath(nativePath);
    ShowOpenFolder();
    if (m_model->NativePath() != before)
        Q_EMIT Change();
}

std::optional<NameList> DirList::TakeFiles()
{
    std::optional<NameList> files;
    files.swap(m_files);
    return files;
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
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RequestOpen(currentIndex());
    } else if (key == Qt::Key_Backspace ||
               (key == Qt::Key_Up && event->modifiers() == Qt::AltModifier)) {
        // Up to the parent, as a file manager goes; the root has none.
        if (m_model->OpenRow() > 0)
            Q_EMIT openRequested(m_model->NativePathAt(m_model->OpenRow() - 1));
    } else if (event->matches(QKeySequence::Refresh)) {
        Q_EMIT refreshRequested();
    } else {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

#include "dirlist.moc"
