#pragma once

#include <QtGlobal>

class FileList;
class Grid;

// Sets the results table up: keeps the title row's height in
// `standardRowHeight`, lists the .3dz files of the file list's folder, and
// writes the column widths and titles.
void PrepareTable(Grid& grid, FileList& files, qint16& standardRowHeight);

// Fills the table with one row per listed file: its name, then its header
// text. A file that cannot be opened or read stops the scan at its row with
// a Failure; the rows before it stay complete, its name stays written, and
// nothing of an earlier scan is left in the rows it did not complete.
void ShowHeaders(Grid& grid, FileList& files, qint16& standardRowHeight);
