#include "warningbox.h"

#include "plaintext.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

// The box as assistive tools see it, as Qt tells of its own boxes, with the
// sentence for the text the label holds.
class AccessibleMessage final : public QAccessibleWidget
{
public:
    explicit AccessibleMessage(WarningBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage)
    {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* box = static_cast<const WarningBox*>(widget());
        switch (kind) {
        case QAccessible::Name: {
            const QString name = QAccessibleWidget::text(kind);
            return name.isEmpty() ? box->Sentence() : name;
        }
        case QAccessible::Value:
            return box->Sentence();
        case QAccessible::Help:
            return box->informativeText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* AccessibleOf(const QString& className, QObject* object)
{
    if (className == u"WarningBox" && object && object->isWidgetType())
        return new AccessibleMessage(static_cast<WarningBox*>(object));
    return nullptr;
}

} // namespace

WarningBox::WarningBox(const QString& title, const QString& sentence, QWidget* parent)
    : QMessageBox(QMessageBox::Warning, title, KeptWhole(sentence), QMessageBox::Ok, parent),
      m_sentence(sentence)
{
    static const bool once = [] {
        QAccessible::installFactory(&AccessibleOf);
        return true;
    }();
    Q_UNUSED(once);
    // Names come from folders: they are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    m_label = findChild<QLabel*>(u"qt_msgbox_label"_s);
    if (!m_label)
        return;
    m_label->setAccessibleName(m_sentence);
    // The label would copy the text it holds; every way it copies a
    // selection is taken here instead.
    m_label->installEventFilter(this);
}

WarningBox::~WarningBox() = default;

QString WarningBox::SelectedSentence() const
{
    if (!m_label || !m_label->hasSelectedText())
        return {};
    return MessagePart(m_sentence, m_label->selectionStart(), m_label->selectedText().size());
}

void WarningBox::CopySelection(QClipboard::Mode mode) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_label->hasSelectedText() &&
        (mode == QClipboard::Clipboard || clipboard->supportsSelection()))
        clipboard->setText(SelectedSentence(), mode);
}

void WarningBox::ShowLabelMenu(const QPoint& at)
{
    auto* menu = new QMenu(m_label);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy =
        menu->addAction(tr("&Copy"), this, [this] { CopySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(m_label->hasSelectedText());
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, [this] {
        m_label->setSelection(0, int(text().size()));
        CopySelection(QClipboard::Selection);
    });
    all->setShortcut(QKeySequence::SelectAll);
    menu->popup(at);
}

void WarningBox::keyPressEvent(QKeyEvent* event)
{
#ifdef Q_OS_WIN
    // Ctrl+C copies the whole box there, as the system's own boxes do. Qt's
    // copy would take the text as the label holds it; this one is the same,
    // with the sentence. A selection in the details is Qt's to copy.
    const auto* details = findChild<QTextEdit*>();
    if (event == QKeySequence::Copy &&
        !(details && details->isVisible() && details->textCursor().hasSelection())) {
        const QString separator = u"---------------------------\n"_s;
        QString copy =
            separator + windowTitle() + u'\n' + separator + m_sentence + u'\n' + separator;
        for (const QAbstractButton* button : buttons())
            copy += button->text() + u"   "_s;
        copy += u'\n' + separator;
        if (!detailedText().isEmpty())
            copy += detailedText() + u'\n' + separator;
        QGuiApplication::clipboard()->setText(copy);
        event->accept();
        return;
    }
#endif
    QMessageBox::keyPressEvent(event);
}

bool WarningBox::eventFilter(QObject* watched, QEvent* event)
{
    // Where the style lets no one select the text, the label copies nothing.
    if (watched != m_label || !(m_label->textInteractionFlags() & Qt::TextSelectableByMouse))
        return QMessageBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy) {
            CopySelection(QClipboard::Clipboard);
            return true;
        }
        if (key == QKeySequence::SelectAll) {
            m_label->setSelection(0, int(text().size()));
            CopySelection(QClipboard::Selection);
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        ShowLabelMenu(static_cast<const QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // A press in the selection would drag the text away as the label
        // holds it; it starts a new selection instead.
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
            !(mouse->modifiers() & Qt::ShiftModifier))
            m_label->setSelection(0, 0);
        // The label selects, then X11's selection takes the sentence's part.
        static_cast<QObject*>(m_label)->event(event);
        CopySelection(QClipboard::Selection);
        return true;
    }
    default:
        return false;
    }
}
