#include "headertable.h"

#include "checked.h"
#include "failure.h"
#include "filelist.h"
#include "grid.h"
#include "headerfile.h"
#include "headertext.h"
#include "paths.h"
#include "readahead.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int columnTwips = 2000;

// Once a read has had to wait for the disk, the scan tells the system of
// the file this many rows ahead of each it reads (and, at once, of all up to
// there), so that the disk has that many requests to answer together
// instead of one at a time. A folder in memory never gets to that, nor does
// one on a file server, where each hint would be a request of its own.
constexpr qint32 rowsAhead = 256;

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
    }
}

// What the table shows after a scan failed at `row` (0: before the first row).
QString TableAfterFailure(qint32 row)
{
    if (row < 1)
        return Orvanel::tr("The table is now empty.");
    if (row == 1)
        return Orvanel::tr("The table stops at that file; no header is shown.");
    return Orvanel::tr(
        "The table stops at that file; the headers of the %n file(s) before it are shown.", nullptr,
        row - 1);
}

// The file list entry that table row `row` shows: rows count from 1, below
// the titles, and entries from 0.
qint16 EntryOf(qint32 row)
{
    return Checked::ToInt16(row - 1, QT_TRANSLATE_NOOP("Orvanel", "The file list index"));
}

qint32 RowsFor(const FileList& files, qint16 count)
{
    try {
        return Checked::Add16(count, 1, QT_TRANSLATE_NOOP("Orvanel", "The number of table rows"));
    } catch (const Failure&) {
        const QString folder = files.Path();
        throw Failure(
            Orvanel::tr("The folder “%1” holds %2 files that match “%3”; the table shows at "
                        "most %4. orvanel-list, the command-line lister, lists a folder of any "
                        "size.")
                .arg(folder)
                .arg(count)
                .arg(files.Pattern())
                .arg(std::numeric_limits<qint16>::max() - 1),
            folder);
    }
}

} // namespace

void PrepareTable(Grid& grid, FileList& files, qint16& standardRowHeight, Listing listing)
{
    standardRowHeight =
        Checked::ToInt16(grid.RowHeight(0), QT_TRANSLATE_NOOP("Orvanel", "The title row's height"));
    // The widths and titles do not depend on the folder: a listing that
    // fails must not leave them unwritten.
    const auto writeTitles = [&grid] {
        grid.SetColWidth(0, columnTwips);
        grid.SetColWidth(1, columnTwips);
        grid.SetTextMatrix(0, 0, Orvanel::tr("3dz/ter file"));
        grid.SetTextMatrix(0, 1, Orvanel::tr("TPC file in header"));
    };
    try {
        files.SetPattern(QString::fromUtf16(headerFilePattern));
        if (listing == Listing::ReadAgain)
            files.Refresh();
    } catch (const Failure&) {
        writeTitles();
        throw;
    }
    writeTitles();
}

void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight, QString& tableSays,
                 const FileOpener& open)
{
    qint32 row = 0; // the row being scanned, 0 before the first
    // A selection or a mark of the last table would point at another folder.
    grid.clearSelection();
    grid.SetFailedRow(-1);
    // Each header text's tooltip tells how it was made, from the bytes read,
    // when it is shown; a row without them has its text as its tooltip.
    const auto details = std::make_shared<std::vector<HeaderDetails>>();
    grid.SetToolTipSource(1, [details](int row) {
        const size_t at = size_t(row) - 1;
        return at < details->size() && (*details)[at].Known() ? HeaderDetailsText((*details)[at])
                                                              : QString();
    });
    // The view hears of the rows once, when the scan ends or fails.
    const Grid::WriteBatch batch(grid);
    try {
        PrepareTable(grid, files, standardRowHeight);
        grid.SetRows(RowsFor(files, files.ListCount()));
        const qint32 last = grid.Rows() - 1; // a grid has no fewer than 0 rows
        details->reserve(size_t(last));
        QByteArray path; // one buffer for every file's path
        ReadAhead ahead(files.NativePath());
        qint32 advised = 0; // the last row told of; 0 while no hint is given
        // A row that could not be told of: the scan may stop there, so no
        // row past it is told of before its own open has gone through.
        qint32 untold = 0;
        for (row = 1; row <= last; ++row) {
            const qint16 entry = EntryOf(row);
            grid.SetTextMatrix(row, 0, files.List(entry));
            // Told of before this row's file is opened: one file is open at
            // a time, and only files the listing listed are.
            if (advised > 0 && untold < row) {
                advised = std::max(advised, row); // no hint for the row read now
                for (; advised < std::min(last, row + rowsAhead); ++advised) {
                    const qint32 next = advised + 1;
                    if (!ahead.Advise(files.NativeList(EntryOf(next)))) {
                        untold = next;
                        break;
                    }
                }
            }
            SetFullPath(path, files.NativePath(), files.NativeList(entry));
            const auto read = [&grid, &details, &advised, &ahead, row](HeaderFile& file) {
                const HeaderDetails& read = details->emplace_back(ReadHeaderDetails(file));
                file.Close();
                grid.SetTextMatrix(row, 1, HeaderTextOf(read));
                if (advised == 0 && file.Waited() && ahead.Local())
                    advised = row + 1; // the next row is read at once anyway
            };
            if (open) {
                read(*open(path));
            } else {
                HeaderFile file(path);
                read(file);
            }
        }
        tableSays = Orvanel::tr("Headers of %1: %n file(s)", nullptr, last).arg(files.Path());
    } catch (const Failure& failure) {
        // Nothing of an earlier scan may pass for this one's result.
        ClearFrom(grid, row);
        if (row >= 1) {
            // The row keeps its name; the mark says why it has no text.
            grid.SetFailedRow(row, failure.Message(),
                              Orvanel::tr("#SCAN STOPPED HERE: %1").arg(failure.Message()));
        }
        const QString table = TableAfterFailure(row);
        tableSays = row >= 1
                        ? Orvanel::tr("Headers of %1: the scan stopped at “%2”: %3 %4")
                              .arg(files.Path(), grid.TextMatrix(row, 0), failure.Message(), table)
                        : failure.Message() + u' ' + table;
        throw Failure(failure.Message() + u' ' + table, failure.Subject());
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
