#pragma once

#include <QString>

// A cell as a spreadsheet reads it. Names and header texts come from files,
// and a spreadsheet runs a cell that begins with =, +, - or @ as a formula
// (=HYPERLINK(...) among them): such a cell gets an apostrophe in front,
// which makes it text.
QString FormulaSafe(const QString& cell);

// In tab-separated text: quoted, with its quotes doubled, when it holds a
// tab, a line break or a quote.
QString TsvCell(const QString& cell);

// In comma-separated text (RFC 4180): quoted, with its quotes doubled, when
// it holds a comma, a line break or a quote.
QString CsvCell(const QString& cell);
