/*
 * Ties the file list's change handlers to the model's reset, so that the view follows the list.
 */
#include "filelistbox.h"

#include "filelistmodel.h"

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), m_model(new FileListModel(m_files, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    m_files.SetChangeHandlers([this] { m_model->BeginReset(); }, [this] { m_model->EndReset(); });
}

FileListBox::~FileListBox()
{
    // The handlers capture this, so they are dropped before the members are destroyed.
    m_files.SetChangeHandlers({}, {});
}
