#include "accessibility.h"

#include "dirlist.h"

#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

namespace {

// The window as assistive tools see it: a window (not a filler) whose
// children are the controls it shows. The hidden ones (F, Text1, Command1,
// Command2) are left out of the tree, so that no screen reader offers a
// search box that nobody can see.
class AccessibleWindow final : public QAccessibleWidget
{
public:
    explicit AccessibleWindow(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window, window->windowTitle())
    {}

    int childCount() const override { return int(ShownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = ShownChildren();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(ShownChildren().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> ShownChildren() const
    {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(object);
            if (control && !control->isWindow() && !control->isHidden())
                shown << control;
        }
        return shown;
    }
};

} // namespace

// Of the hidden file list nothing but that it is there and not shown: its
// items would otherwise be offered as if they were on screen.
QAccessibleInterface* AccessibleOf(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == u"Form1")
        return new AccessibleWindow(widget);
    if (className == u"DirList")
        return DirList::MakeAccessible(static_cast<DirList*>(widget));
    if (className == u"FileListBox" && widget->isHidden())
        return new QAccessibleWidget(widget, QAccessible::List);
    return nullptr;
}
