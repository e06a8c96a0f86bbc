#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class FileList;
class Grid;
class HeaderFile;

// Opens the file of one row. The program opens it as it is; a tool or a test
// passes one that also acts on the file system at that moment.
using FileOpener = std::function<std::unique_ptr<HeaderFile>(const QByteArray& nativePath)>;

// The files the table lists.
inline constexpr char16_t headerFilePattern[] = u"*.3dz";

// Whether the table's set-up reads the folder again, or keeps the file
// list's listing, made by the same event (the window's start).
enum class Listing { ReadAgain, Keep };

// Sets the results table up: keeps the title row's height in
// `standardRowHeight`, lists the .3dz files of the file list's folder, and
// writes the column widths and titles.
void PrepareTable(Grid& grid, FileList& files, qint16& standardRowHeight,
                  Listing listing = Listing::ReadAgain);

// Fills the table with one row per listed file: its name, then its header
// text. A failure stops the scan with a Failure whose message ends by saying
// what the table now shows. A file that cannot be opened or read stops it at
// its row: the rows before it stay complete and its name stays written. A
// folder that cannot be listed, or holds too many files, stops it before the
// first row, and the table keeps its title row alone. Either way nothing of
// an earlier scan is left in the rows the scan did not complete.
void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight);
// The same, and `tableSays` tells afterwards, also after a failure, what the
// table shows: "Headers of /data/models: 40 files", or the failure's words.
// Each file is opened by `open` where one is given.
void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight, QString& tableSays,
                 const FileOpener& open = {});
