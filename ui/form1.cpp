#include "form1.h"

#include "accessibility.h"
#include "dirlist.h"
#include "elidedtext.h"
#include "failure.h"
#include "filelistbox.h"
#include "folderlisting.h"
#include "grid.h"
#include "headertable.h"
#include "placement.h"
#include "plaintext.h"
#include "rowfilter.h"
#include "twips.h"
#include "warningbox.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The most characters of a path that a message's sentence shows.
constexpr qsizetype longestShownPath = 80;

template <typename Control>
Control* Place(Control* control, const QString& name, int left, int top, int width, int height,
               bool visible)
{
    control->setObjectName(name);
    control->setGeometry(Twips::ToPixels(left, top, width, height));
    control->setVisible(visible);
    return control;
}

// A button that Enter and Return press too, as Space does, the way Windows
// users expect of a focused button; it is never the window's default.
class Button final : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !event->isAutoRepeat()) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// "MS Shell Dlg" and "MS Shell Dlg 2" are names that Windows maps to its
// dialog face; a system that leaves them unmapped (Wine without Windows'
// fonts) draws the messages in whatever face it has, a serif one under
// Wine. The dialog's sans faces are then named instead, the first that the
// system has drawing. Any other system font is left as it is.
void UseSansDialogFont()
{
#ifdef Q_OS_WIN
    static const QStringList aliases{u"MS Shell Dlg"_s, u"MS Shell Dlg 2"_s};
    for (const char* className : {static_cast<const char*>(nullptr), "QMessageBox"}) {
        QFont font = QApplication::font(className);
        if (!aliases.contains(font.family()))
            continue;
        font.setFamilies({u"Segoe UI"_s, u"Tahoma"_s, u"Microsoft Sans Serif"_s, u"DejaVu Sans"_s,
                          u"Liberation Sans"_s});
        QApplication::setFont(font, className);
    }
#endif
}

QPushButton* MakeButton(QWidget* parent, const QString& caption)
{
    auto* button = new Button(caption, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(caption);
    return button;
}

// Restores the cursor however the scan ends.
class BusyCursor
{
public:
    explicit BusyCursor(bool on) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() { Done(); }
    Q_DISABLE_COPY_MOVE(BusyCursor)
    void Done()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on;
};

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    static const bool once = [] {
        QAccessible::installFactory(&AccessibleOf);
        UseSansDialogFont();
        return true;
    }();
    Q_UNUSED(once);
    setObjectName(u"Form1"_s);
    setWindowTitle(tr("Orvanel"));
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/orvanel-%1.png"_s.arg(side), QSize(side, side));
    setWindowIcon(icon);
    // A fixed single border: no resizing, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips::ToPixels(7050), Twips::ToPixels(8310));
    // One font throughout, as the classic window has: the grid's. Taken
    // before the controls are made, so that none of them loads another.
    setFont(Grid::ClassicFont());

    // Created in tab-index order; the hidden ones take no part in the focus chain.
    m_f = Place(new FileListBox(this), u"F"_s, 1110, 630, 975, 1650, false);
    m_f->setAccessibleName(tr("Files of the folder"));
    m_g = Place(new Grid(this), u"G"_s, 120, 150, 4365, 7815, true);
    m_g->setAccessibleName(tr("Header texts"));
    m_text1 = Place(new QLineEdit(tr("Enter search text here"), this), u"Text1"_s, 4830, 240, 1815,
                    375, false);
    m_text1->setAccessibleName(tr("Search text"));
    m_command1 = Place(MakeButton(this, tr("Search")), u"Command1"_s, 4860, 780, 1845, 435, false);
    m_command2 =
        Place(MakeButton(this, tr("Restore")), u"Command2"_s, 4830, 1410, 1875, 465, false);
    m_dir1 = Place(new DirList(this), u"Dir1"_s, 4740, 90, 2235, 4815, true);
    m_dir1->setAccessibleName(tr("Folders"));
    m_command3 =
        Place(MakeButton(this, tr("Show header")), u"Command3"_s, 5040, 5460, 1455, 885, true);

    setTabOrder(m_f, m_g);
    setTabOrder(m_g, m_text1);
    setTabOrder(m_text1, m_command1);
    setTabOrder(m_command1, m_command2);
    setTabOrder(m_command2, m_dir1);
    setTabOrder(m_dir1, m_command3);

    // Listing a folder can take long on a slow file system; like a scan it
    // runs to its end on this thread, under the busy cursor.
    connect(m_dir1, &DirList::openRequested, this, [this](const QByteArray& path) {
        Run([this, path] { OpenInDir1(path); }, Duration::MayTakeLong);
    });
    // A failure to follow says what the folder list shows afterwards.
    const auto followDirectory = [this] {
        try {
            FollowDirectory();
        } catch (const Failure& failure) {
            throw FolderListFailure(failure);
        }
    };
    connect(m_dir1, &DirList::refreshRequested, this, [this, followDirectory] {
        Run(
            [this, followDirectory] {
                OpenInDir1(m_dir1->NativePath());
                followDirectory();
            },
            Duration::MayTakeLong);
    });
    connect(m_dir1, &DirList::folderChanged, this,
            [this, followDirectory] { Run(followDirectory, Duration::MayTakeLong); });
    connect(m_command3, &QPushButton::clicked, this, [this] {
        QString tableSays;
        Run(
            [this, &tableSays] {
                try {
                    ShowHeaders(*m_g, m_f->Files(), m_standardRowHeight, tableSays, m_fileOpener);
                } catch (const Failure&) {
                    // The failed row in view behind the message and the
                    // current cell after it, where the user, its tooltip
                    // and a screen reader find it at once.
                    m_g->GoToFailedRow();
                    throw;
                }
            },
            Duration::MayTakeLong);
        // What the table shows, for a look at its titles and for screen readers.
        m_g->horizontalHeader()->setToolTip(PlainToolTip(tableSays));
        m_g->setAccessibleDescription(tableSays);
    });
    connect(m_command1, &QPushButton::clicked, this, [this] {
        Run([this] { SearchRows(*m_g, m_text1->text(), m_standardRowHeight); });
        m_g->UpdateShownRows();
    });
    connect(m_command2, &QPushButton::clicked, this, [this] {
        Run([this] { RestoreRows(*m_g, m_standardRowHeight); });
        m_g->UpdateShownRows();
    });

    // Both lists start at the current directory; Load reads the file list
    // first as it sets the table up.
    Load();
    m_g->setFocus();
}

Form1::~Form1() = default;

Failure Form1::FolderListFailure(const Failure& failure) const
{
    return Failure(
        failure.Message() + u' ' +
            Orvanel::tr("The folder list shows “%1”; no file of it can be scanned, and the "
                        "table is unchanged.")
                .arg(m_dir1->Path()),
        failure.Subject());
}

void Form1::OpenInDir1(const QByteArray& nativePath)
{
    try {
        m_dir1->SetNativePath(nativePath);
    } catch (const Failure& failure) {
        throw Failure(
            failure.Message() + u' ' +
                Orvanel::tr("The folder list still shows “%1”, and the table is unchanged.")
                    .arg(m_dir1->Path()),
            failure.Subject());
    }
}

void Form1::Load()
{
    // A message at the start stands over the window, once it is shown.
    if (const std::optional<Failure>& failure = m_dir1->StartFailure())
        ReportWhenShown(*failure);
    try {
        // The file list takes the table's files from the listing that opened
        // Dir1, so that the start reads the folder once. The titles are
        // written whatever that listing holds.
        std::optional<Failure> listingFailure;
        try {
            std::optional<NameList> files = m_dir1->TakeFiles();
            if (!files)
                files = ReadFolder(m_dir1->NativePath()).files;
            m_f->Files().SetListing(m_dir1->NativePath(), std::move(*files),
                                    QString::fromUtf16(headerFilePattern));
        } catch (const Failure& failure) {
            listingFailure.emplace(failure);
        }
        PrepareTable(*m_g, m_f->Files(), m_standardRowHeight, Listing::Keep);
        if (listingFailure)
            ReportWhenShown(*listingFailure);
    } catch (const Failure& failure) {
        ReportWhenShown(failure);
    }
}

void Form1::ReportWhenShown(const Failure& failure)
{
    m_startReports.push_back(failure);
}

void Form1::KeepOnScreen()
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    // Until a window manager has framed the window its frame is unknown, and
    // a move places the window's inside: the title bar is taken to be as high
    // as the style draws one, and room is left for it above.
    QRect frame = frameGeometry();
    QPoint inside;
    if (frame == geometry()) {
        inside.setY(style()->pixelMetric(QStyle::PM_TitleBarHeight));
        frame.setTop(frame.top() - inside.y());
    }
    const QPoint placed = FramePlacement(frame, shownOn->availableGeometry());
    if (placed != frame.topLeft())
        move(placed + inside);
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        KeepOnScreen();
    if (m_startReports.empty())
        return;
    // As a box over the window, once the window is on the screen where it
    // stays: a window manager places a new window after it is shown, and a
    // box centred on it before then stands where the window was not. Told
    // at the latest after a while, should the window never be exposed.
    auto* wait = new QTimer(this);
    wait->setInterval(10);
    QElapsedTimer waited;
    waited.start();
    connect(wait, &QTimer::timeout, this, [this, wait, waited] {
        const QWindow* window = windowHandle();
        if (window && !window->isExposed() && waited.elapsed() < 2000)
            return;
        wait->deleteLater();
        std::vector<Failure> reports;
        reports.swap(m_startReports);
        for (const Failure& failure : reports)
            Report(failure.Message(), failure.Subject());
    });
    wait->start();
}

void Form1::FollowDirectory()
{
    // The files come from the listing that opened the folder in Dir1, so
    // that opening a folder reads it once.
    if (std::optional<NameList> files = m_dir1->TakeFiles())
        m_f->Files().SetListing(m_dir1->NativePath(), std::move(*files));
    else
        m_f->Files().SetNativePath(m_dir1->NativePath());
}

void Form1::Run(const std::function<void()>& operation, Duration duration)
{
    BusyCursor cursor(duration == Duration::MayTakeLong);
    std::optional<Failure> failed;
    try {
        operation();
    } catch (const Failure& failure) {
        failed.emplace(failure);
    } catch (const std::exception& error) {
        failed.emplace(tr("The operation failed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    cursor.Done();
    // While reporting, a close is kept for after the message.
    m_reporting = failed.has_value();
    if (duration == Duration::MayTakeLong)
        DropQueuedInput();
    if (failed)
        Report(failed->Message(), failed->Subject());
}

void Form1::DropQueuedInput()
{
    // What is queued now came in while the operation held the thread: the
    // clicks and keys among it went to a window that did not answer, and
    // three clicks on "Show header" during a frozen scan must not run three
    // more. The rest (paints, a close) is handled as usual. The filter that
    // drops them is there only meanwhile.
    //
    // The window is painted once, afterwards, with what the operation's event
    // leaves: its update request waits until then. Holding the request keeps
    // what is to be painted as it is; disabling updates would repaint all of
    // the window.
    m_updateHeld = false;
    {
        qApp->installEventFilter(this);
        const auto stopDropping = qScopeGuard([this] { qApp->removeEventFilter(this); });
        QCoreApplication::processEvents();
    }
    if (std::exchange(m_updateHeld, false))
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && watched == this) {
        m_updateHeld = true;
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == this;
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (m_reporting) {
        m_closeAfterReport = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Form1::Report(const QString& message, const QString& subject)
{
    m_reporting = true;
    // A path longer than the screen loses its middle in the sentence; the
    // details give it whole.
    const bool elided = subject.size() > longestShownPath && message.contains(subject);
    WarningBox box(windowTitle(),
                   elided
                       ? QString(message).replace(subject, ElidedMiddle(subject, longestShownPath))
                       : message,
                   this);
    if (elided)
        box.setDetailedText(subject);
    box.exec();
    m_reporting = false;
    if (std::exchange(m_closeAfterReport, false))
        close();
}

#include "form1.moc"
