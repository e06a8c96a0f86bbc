#include "filelistbox.h"

#include "filelistmodel.h"

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), m_model(new FileListModel(m_files, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    m_files.SetChangeHandler([this] { m_model->Reset(); });
}

FileListBox::~FileListBox()
{
    m_files.SetChangeHandler({});
}
