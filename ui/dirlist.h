#pragma once

#include <QByteArray>
#include <QListView>

#include "failure.h"
#include "namelist.h"

#include <optional>

class DirModel;
class QAccessibleInterface;

// The directory list: the open folder with its ancestors above it and its
// subfolders below. A click or the arrow keys select an entry; a double
// click or Enter asks to open it, Backspace or Alt+Up to open the parent
// (openRequested), F5 to read the open folder again (refreshRequested); and
// SetNativePath() opens a folder, raising folderChanged when the folder
// really changed. It starts at the process's current directory.
class DirList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirList)

public:
    explicit DirList(QWidget* parent = nullptr);
    ~DirList() override;

    QString Path() const;
    const QByteArray& NativePath() const;
    // Throws Failure, with the list as it was, when the folder cannot be read.
    void SetNativePath(const QByteArray& nativePath);

    DirModel* Folders() const { return m_model; }

    // The regular files of the open folder, from the listing that opened it,
    // once; none when they were taken already.
    std::optional<NameList> TakeFiles();

    // Why the list did not open at the current directory, none when it did.
    const std::optional<Failure>& StartFailure() const { return m_startFailure; }

    // What assistive tools are told of the list: its folders as list items,
    // the current one focused only while the list has the keyboard focus.
    static QAccessibleInterface* MakeAccessible(DirList* list);

Q_SIGNALS:
    // SetNativePath() opened another folder than the one open before.
    void folderChanged();
    void openRequested(const QByteArray& nativePath);
    // F5: the user asks for the open folder to be read again.
    void refreshRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RequestOpen(const QModelIndex& index);
    void ShowOpenFolder();

    DirModel* m_model = nullptr;
    std::optional<NameList> m_files;
    std::optional<Failure> m_startFailure;
};
