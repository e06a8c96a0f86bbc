#pragma once

#include "failure.h"
#include "headertable.h"

#include <QWidget>

#include <functional>
#include <vector>

class DirList;
class FileListBox;
class Grid;
class QCloseEvent;
class QLineEdit;
class QPushButton;

// Orvanel's one window. The user opens a folder in the directory list Dir1;
// its folderChanged makes the hidden file list F follow it (FollowDirectory),
// so F holds that folder's .3dz names. "Show header" (Command3) fills the
// grid G from F: one row per file with its name and header text (ShowHeaders
// in scan/). The search filter, Text1 with Search (Command1) and Restore
// (Command2), works on G's row heights (grid/rowfilter.h); its controls are
// created hidden and nothing shows them.
//
// Every event runs its operation to the end on the one thread, without
// yielding. Operations throw Failure; Run() is the one place that catches it
// and tells the user, after which the program goes on.
class Form1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    Grid* G() const { return m_g; }
    FileListBox* F() const { return m_f; }
    DirList* Dir1() const { return m_dir1; }
    QLineEdit* Text1() const { return m_text1; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    // How "Show header" opens each file (as it is, when none is set): for a
    // tool or a test that acts on a file at the moment of its open.
    void SetFileOpener(FileOpener open) { m_fileOpener = std::move(open); }

    // Gives F the folder of Dir1.
    void FollowDirectory();

    // Keeps a failure of the start, to be told once the window is shown.
    void ReportWhenShown(const Failure& failure);

private:
    void Load();
    // Whether an operation may take long (it reads a folder or files) and
    // shows the busy cursor meanwhile.
    enum class Duration { Instant, MayTakeLong };
    // Runs one event's operation and reports its failure, if any.
    void Run(const std::function<void()>& operation, Duration duration = Duration::Instant);
    // Opens a folder in Dir1; a failure says what the lists and the table show.
    void OpenInDir1(const QByteArray& nativePath);
    // A failure of the file list to take Dir1's folder, with what the lists
    // and the table show afterwards.
    Failure FolderListFailure(const Failure& failure) const;
    // Handles what was queued while an operation held the thread, dropping
    // the user's input among it.
    void DropQueuedInput();
    // Tells the user; `subject` is the file or folder the message names.
    void Report(const QString& message, const QString& subject);
    // Moves a window larger than its screen's free area to where its title
    // bar and the button are on the screen (the window cannot be resized).
    void KeepOnScreen();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    Grid* m_g = nullptr;
    FileListBox* m_f = nullptr;
    DirList* m_dir1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    qint16 m_standardRowHeight = 0;
    FileOpener m_fileOpener;

    // Whether the window's update request was held back while the input
    // queued during an operation was dropped; it is posted again after.
    bool m_updateHeld = false;
    // The failures of the start, told once the window is shown.
    std::vector<Failure> m_startReports;
    // True while a failure is reported. A close asked for meanwhile (Qt drops
    // one that comes while the message blocks the window) is kept, and done
    // after it.
    bool m_reporting = false;
    bool m_closeAfterReport = false;
};
