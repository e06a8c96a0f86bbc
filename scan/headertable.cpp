#include "headertable.h"

#include "checked.h"
#include "failure.h"
#include "filelist.h"
#include "grid.h"
#include "gridmodel.h"
#include "headerfile.h"
#include "headertext.h"
#include "paths.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int columnWidth = 2000;

// Empties what a failed scan did not reach: from column 1 of `row` on, or
// every row below the titles when the scan failed before its first row (0).
void ClearFrom(Grid& grid, qint32 row)
{
    // Before the first row, the table keeps its title row alone: blank rows
    // would say nothing true.
    if (row < 1) {
        grid.SetRows(1);
        return;
    }
    const auto clear = [&grid](qint32 r, int col) {
        if (!grid.TextMatrix(r, col).isEmpty())
            grid.SetTextMatrix(r, col, QString());
    };
    clear(row, 1);
    for (qint32 later = row + 1; later < grid.Rows(); ++later) {
        clear(later, 0);
        clear(later, 1);
        grid.Contents()->SetRowDetails(later, {});
    }
}

// What the table shows after a scan failed at `row` (0: before the first row).
QString TableAfterFailure(qint32 row)
{
    if (row < 1)
        return Tr("The table is now empty.");
    if (row == 1)
        return Tr("The table stops at that file; no header is shown.");
    if (row == 2)
        return Tr("The table stops at that file; the header of the file before it is shown.");
    return Tr("The table stops at that file; the headers of the %1 files before it are shown.")
        .arg(row - 1);
}

qint32 RowsFor(const FileList& files, qint16 count)
{
    try {
        return Checked::Add16(count, 1, "The number of table rows");
    } catch (const Failure&) {
        const QString folder = files.Path();
        throw Failure(Tr("The folder “%1” holds %2 files that match “%3”; the table shows at "
                         "most %4.")
                          .arg(folder)
                          .arg(count)
                          .arg(files.Pattern())
                          .arg(std::numeric_limits<qint16>::max() - 1),
                      folder);
    }
}

// What the scan keeps of a file from its reading until its row is written.
struct ScannedFile
{
    HeaderField field;
    qint64 size = 0;
};

// Rows 1 on: the name, the header text and the bytes it was made from.
void WriteRows(Grid& grid, const FileList& files, const std::vector<ScannedFile>& scanned)
{
    for (size_t at = 0; at < scanned.size(); ++at) {
        const auto row = qint32(at) + 1;
        const ScannedFile& file = scanned[at];
        grid.SetTextMatrix(row, 0, files.List(qint16(at)));
        grid.SetTextMatrix(row, 1, HeaderTextOfField(file.field.Bytes()));
        PackedHeaderDetails details;
        grid.Contents()->SetRowDetails(row,
                                       PackHeaderDetails(file.field.Bytes(), file.size, details));
    }
}

} // namespace

void PrepareTable(Grid& grid, FileList& files, qint16& standardRowHeight)
{
    standardRowHeight = Checked::ToInt16(grid.RowHeight(0), "The title row's height");
    // The widths and titles do not depend on the folder: a listing that
    // fails must not leave them unwritten.
    const auto writeTitles = [&grid] {
        grid.SetColWidth(0, columnWidth);
        grid.SetColWidth(1, columnWidth);
        grid.SetTextMatrix(0, 0, Tr("3dz/ter file"));
        grid.SetTextMatrix(0, 1, Tr("TPC file in header"));
    };
    try {
        files.SetPattern(u"*.3dz"_s);
        files.Refresh();
    } catch (const Failure&) {
        writeTitles();
        throw;
    }
    writeTitles();
}

void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight, QString& tableSays)
{
    qint32 row = 0; // the row being scanned, 0 before the first
    // A selection or a mark of the last table would point at another folder.
    grid.clearSelection();
    grid.Contents()->SetStoppedRow(-1);
    grid.Contents()->SetDetailsToolTip(1, &HeaderDetailsDescription);
    // The view hears of the rows once, when the scan ends or fails.
    const GridModel::WriteBatch batch(*grid.Contents());
    try {
        PrepareTable(grid, files, standardRowHeight);
        grid.SetRows(RowsFor(files, files.ListCount()));
        const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
        // Every file is opened and read first, with nothing done between its
        // calls but keeping the bytes; the rows are written after. With the
        // texts made and stored between the calls, the loop took a fifth
        // longer than the calls alone at 4,096 files; this way, a twentieth.
        std::vector<ScannedFile> scanned;
        scanned.reserve(size_t(last));
        qint16 entry = -1; // the file list index of `row`, once it is known
        try {
            QByteArray path; // one buffer for every file's path
            for (row = 1; row <= last; ++row) {
                entry = -1;
                entry = Checked::ToInt16(row - 1, "The file list index");
                SetFullPath(path, files.NativePath(), files.NativeList(entry));
                HeaderFile file(path);
                scanned.push_back({ReadHeaderField(file), file.Size()});
                file.Close();
            }
        } catch (...) {
            // The rows read are shown, and the row it stopped at has its name.
            WriteRows(grid, files, scanned);
            if (row <= last && entry >= 0)
                grid.SetTextMatrix(row, 0, files.List(entry));
            throw;
        }
        WriteRows(grid, files, scanned);
        tableSays = last == 1 ? Tr("Headers of %1: 1 file").arg(files.Path())
                              : Tr("Headers of %1: %2 files").arg(files.Path()).arg(last);
    } catch (const Failure& failure) {
        // Nothing of an earlier scan may pass for this one's result.
        ClearFrom(grid, row);
        if (row >= 1) {
            // The row keeps its name; the mark says why it has no text.
            grid.Contents()->SetStoppedRow(row, failure.Message());
            grid.Contents()->SetRowDetails(row, {});
        }
        tableSays = TableAfterFailure(row);
        throw Failure(failure.Message() + u' ' + tableSays, failure.Subject());
    } catch (...) {
        ClearFrom(grid, row);
        tableSays = TableAfterFailure(row);
        throw;
    }
}

void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight)
{
    QString tableSays;
    ShowHeaders(grid, files, standardRowHeight, tableSays);
}
