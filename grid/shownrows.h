#pragma once

#include "gridmodel.h"

#include <QSortFilterProxyModel>

// The grid's rows as its view shows them: those of a positive height, in
// their order. A row of height 0 is hidden.
class ShownRows final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShownRows)

public:
    explicit ShownRows(GridModel* rows, QObject* parent = nullptr);

    // Takes the heights written since the last time.
    void Refilter();
    // The grid row shown at a view row.
    int GridRow(int viewRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const GridModel* m_rows;
};
