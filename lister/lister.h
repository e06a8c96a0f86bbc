#pragma once

#include "openfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The window's header table for whole folder trees, as text: for every .3dz
// file of each folder, by the window's rules (the same listing, order and
// reading), its name and header text, and for each file given, the same.
// Each line names one file exactly: TSV escapes what would break a line or
// not map back, CSV quotes as RFC 4180 with the spreadsheet guard, JSON has
// the real names, and a workbook's rows (Sinks::row) are its cells' texts,
// for a sheet that takes each as a text. A file or folder that cannot be read is told to `problem`
// and left out (JSON keeps it, with an "error"), and the run goes on.
namespace Lister {

enum class Format { Tsv, Csv, Json, Xlsx };

struct Options
{
    Format format = Format::Tsv;
    bool recursive = false;
    bool titles = true;
    bool hex = false;
    // With `recursive`, how many levels below each folder given; -1 for all.
    int maxDepth = -1;
    // How many files are read at once, each by a thread of its own, while
    // the output keeps its order; 1 reads them one after the other.
    int jobs = defaultJobs;
    // The output, where it is a file that exists under other names too,
    // which may be among the files listed: the run stops when it meets it.
    std::optional<OpenFolder::Identity> output;
    static constexpr int defaultJobs = 64;
    static constexpr int mostJobs = 1024;
};

struct Sinks
{
    // Whole lines of output, each ending in a line break; first, for CSV,
    // the byte-order mark alone.
    std::function<void(const QByteArray& lines)> output;
    // For Format::Xlsx, instead of lines: each row's cells, the titles
    // first.
    std::function<void(const QStringList& cells)> row;
    // One sentence about a file or folder that could not be read.
    std::function<void(const QString& message)> problem;
    // Folders and files read so far, now and then: after each folder, and
    // every few hundred files of a large one.
    std::function<void(qint64 folders, qint64 files)> progress;
    // Asked before each folder and file: true ends the run there, with the
    // lines of every file before the first one not yet read.
    std::function<bool()> stopped;
    // The file at `path`, about to be listed, is Options::output; the run
    // stops there, with nothing more written.
    std::function<void(const QByteArray& path)> outputListed;
};

// Lists `paths` (native), each a folder or a file; returns whether every
// file and folder was read (false too for a run stopped before its end).
// A run stopped by `stopped` returns without waiting for the reads under
// way: their threads are let go, each ending once its read answers, and
// touch nothing but what the run left them. The process must then end
// without running static destructors first, as orvanel-list does by
// raising SIGINT again (or leaving by _Exit), or wait for them to end.
bool List(const QList<QByteArray>& paths, const Options& options, const Sinks& sinks);

} // namespace Lister
