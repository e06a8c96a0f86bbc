/*
 * Shows folders as a list indented by depth, with the open one current, and describes it to
 * assistive tools. Once built, the list does not change folder by itself: a double click or a key
 * only emits a request, and the folder changes when SetNativePath() is called. What the model
 * returns for a folder waits in m_files until TakeFiles() collects it. The accessible list makes
 * its items on demand and has to delete them itself.
 */
#include "dirlist.h"

#include "dirmodel.h"
#include "failure.h"
#include "focusdelegate.h"
#include "nativename.h"
#include "paths.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <iterator>
#include <map>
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
        // From the side the folders stand on: the right in a right-to-left
        // layout.
        const int indent = Indent(option, index);
        // The rectangle gets narrower instead of moving: with an indent of 21 pixels the left edge
        // goes 21 to the right, or in a right-to-left layout the right edge 21 to the left.
        if (option.direction == Qt::RightToLeft)
            indented.rect.adjust(0, 0, -indent, 0);
        else
            indented.rect.adjust(indent, 0, 0, 0);
        FocusDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Asks for the width that paint() takes away, so that a deep folder's name keeps its room.
        return FocusDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
    }

private:
    static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        // Measured in the view's font, so the steps grow with the text: depth 3 at 7 pixels a
        // character gives 21.
        const int step = option.fontMetrics.averageCharWidth();
        return index.data(DirModel::DepthRole).toInt() * step;
    }
};

// A folder of the list, for assistive tools. Qt's own item interface calls
// the current item focused wherever the keyboard focus is, so that a screen
// reader heard of two focused objects while the table had the focus.
class AccessibleFolder final : public QAccessibleInterface
{
public:
    AccessibleFolder(DirList* list, const QModelIndex& index) : m_list(list), m_index(index) {}
    ~AccessibleFolder() override = default;
    Q_DISABLE_COPY_MOVE(AccessibleFolder)

    bool isValid() const override { return m_list && m_index.isValid(); }
    // A row is no QObject, so Qt can find this interface only by the id that child() of the list
    // registers.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_index.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The view answers in viewport coordinates, while assistive tools expect those of the
        // screen.
        const QRect inView = m_list->visualRect(m_index);
        return QRect(m_list->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        // A row scrolled out of the viewport still exists for tools, but as invisible.
        if (!m_list->viewport()->rect().intersects(m_list->visualRect(m_index)) ||
            !m_list->isVisible())
            state.invisible = true;
        if (m_list->selectionModel()->isSelected(m_index))
            state.selected = true;
        if (m_list->hasFocus() && m_list->currentIndex() == m_index)
            state.focused = true;
        return state;
    }

    int Row() const { return m_index.row(); }

private:
    // Becomes null when the list is destroyed, which isValid() reports.
    QPointer<DirList> m_list;
    // Follows its row when others are inserted or removed above it, and turns invalid when the row
    // goes or the model is reset.
    QPersistentModelIndex m_index;
};

// Keeps one registered AccessibleFolder per row, so that asking twice for an unchanged row gives
// the same object.
class AccessibleFolderList final : public QAccessibleWidget
{
public:
    explicit AccessibleFolderList(DirList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~AccessibleFolderList() override
    {
        // The items have no QObject whose end would remove them from Qt's registry, so they would
        // stay there after the list.
        for (const auto& [row, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }
    Q_DISABLE_COPY_MOVE(AccessibleFolderList)

    int childCount() const override { return List()->model()->rowCount(); }

    QAccessibleInterface* child(int index) const override
    {
        const QModelIndex folder = List()->model()->index(index, 0);
        if (!folder.isValid())
            return nullptr;
        // An item stands for one row of one listing: a new listing gets new
        // items.
        if (const auto known = m_items.find(index); known != m_items.end()) {
            // Only AccessibleFolder objects are registered under these ids, so the cast holds; an
            // id no longer registered gives null.
            auto* item =
                static_cast<AccessibleFolder*>(QAccessible::accessibleInterface(known->second));
            // The row is compared too, since a persistent index can move: an item made for row 2
            // that now stands at row 3 is replaced.
            if (item && item->isValid() && item->Row() == index)
                return item;
            QAccessible::deleteAccessibleInterface(known->second);
            m_items.erase(known);
        }
        auto* item = new AccessibleFolder(List(), folder);
        m_items[index] = QAccessible::registerAccessibleInterface(item);
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Found by pointer before the cast, as the caller may pass an interface of another type.
        // The row comes from the item, not from the key, which may be out of date.
        for (const auto& [row, id] : m_items) {
            if (QAccessible::accessibleInterface(id) == child) {
                const auto* item = static_cast<const AccessibleFolder*>(child);
                return item->isValid() ? item->Row() : -1;
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = List()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex folder = List()->indexAt(at);
        return folder.isValid() ? child(folder.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = List()->currentIndex();
        return List()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    DirList* List() const { return static_cast<DirList*>(widget()); }

    // From the row at creation to the registered id; mutable because the const child() fills it.
    mutable std::map<int, QAccessible::Id> m_items;
};

} // namespace

// The accessible classes are local to this file, so others get one through here.
QAccessibleInterface* DirList::MakeAccessible(DirList* list)
{
    return new AccessibleFolderList(list);
}

// Throws Failure only when the root cannot be listed either; a failure further down is kept in
// m_startFailure and the list still opens.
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
        // Starts one above the folder that just failed: for /a/b/c it tries /a/b, /a and then /,
        // and stops at the first that fills m_files.
        for (auto above = std::next(trail.rbegin()); above != trail.rend() && !m_files; ++above) {
            try {
                m_files = m_model->SetNativePath(*above);
            } catch (const Failure&) {
                // The root was the last candidate, so its failure leaves the constructor.
                if (std::next(above) == trail.rend())
                    throw;
            }
        }
        // Reached when the trail holds a single folder and the loop never ran: that folder is
        // tried once more, and a second failure leaves the constructor.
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
    // A copy, because the next call replaces the model's path.
    const QByteArray before = m_model->NativePath();
    // If this throws, m_files, the current row and the signal are left as they were. Opening the
    // same folder again renews m_files but emits no folderChanged().
    m_files = m_model->SetNativePath(nativePath);
    ShowOpenFolder();
    if (m_model->NativePath() != before)
        Q_EMIT folderChanged();
}

std::optional<NameList> DirList::TakeFiles()
{
    std::optional<NameList> files;
    // Swapping leaves m_files empty, so a second call returns nothing until a folder is set again;
    // a moved-from optional would still count as filled.
    files.swap(m_files);
    return files;
}

void DirList::ShowOpenFolder()
{
    const QModelIndex open = m_model->index(m_model->OpenRow());
    setCurrentIndex(open);
    scrollTo(open, QAbstractItemView::PositionAtCenter);
}

void DirList::RequestOpen(const QModelIndex& index)
{
    // Enter can arrive with no current row, and then nothing is requested.
    if (index.isValid())
        Q_EMIT openRequested(m_model->NativePathAt(index.row()));
}

void DirList::keyPressEvent(QKeyEvent* event)
{
    // Up needs Alt and no other modifier; any other combination goes to the base class, which
    // decides itself whether to accept the event.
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
    // Also reached at the root, where nothing was emitted, so that the key is not passed on to the
    // parent widget.
    event->accept();
}

#include "dirlist.moc"
