#pragma once

#include "filelist.h"

#include <QListView>

class FileListModel;

// The hidden file list F: a list view of the file list that the scan works
// through. The window never shows it.
class FileListBox final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListBox)

public:
    explicit FileListBox(QWidget* parent = nullptr);
    ~FileListBox() override;

    FileList& Files() { return m_files; }
    const FileList& Files() const { return m_files; }

private:
    FileList m_files;
    FileListModel* m_model = nullptr;
};
