#include "headertable.h"

#include "checked.h"
#include "failure.h"
#include "filelist.h"
#include "folder.h"
#include "grid.h"
#include "headerfile.h"
#include "headertext.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int columnWidth = 2000;

// Empties what a failed scan did not reach, from column 1 of `row` on.
void ClearFrom(Grid& grid, qint32 row)
{
    const auto clear = [&grid](qint32 r, int col) {
        if (!grid.TextMatrix(r, col).isEmpty())
            grid.SetTextMatrix(r, col, QString());
    };
    clear(row, 1);
    for (qint32 later = row + 1; later < grid.Rows(); ++later) {
        clear(later, 0);
        clear(later, 1);
    }
}

} // namespace

void PrepareTable(Grid& grid, FileList& files, qint16& standardRowHeight)
{
    standardRowHeight = Checked::ToInt16(grid.RowHeight(0), "The title row's height");
    files.SetPattern(u"*.3dz"_s);
    files.Refresh();
    grid.SetColWidth(0, columnWidth);
    grid.SetColWidth(1, columnWidth);
    grid.SetTextMatrix(0, 0, Tr("3dz/ter file"));
    grid.SetTextMatrix(0, 1, Tr("TPC file in header"));
}

void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight)
{
    PrepareTable(grid, files, standardRowHeight);
    const qint16 count = files.ListCount();
    grid.SetRows(Checked::Add16(count, 1, "The number of table rows"));
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    for (qint32 row = 1; row <= last; ++row) {
        const qint16 entry = Checked::ToInt16(row - 1, "The file list index");
        grid.SetTextMatrix(row, 0, files.List(entry));
        try {
            HeaderFile file(FullPath(files.NativePath(), files.NativeList(entry)));
            grid.SetTextMatrix(row, 1, ReadHeaderText(file));
            file.Close();
        } catch (...) {
            ClearFrom(grid, row);
            throw;
        }
    }
}
