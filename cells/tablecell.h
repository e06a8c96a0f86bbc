#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// A cell as a spreadsheet reads it. Names and header texts come from files,
// and a spreadsheet runs a cell as a formula when it begins with =, +, - or
// @, also after spaces that it trims, or with a tab or CR: such a cell gets
// an apostrophe in front, which makes it text. A cell that already begins
// with an apostrophe gets one more, so that two cells never read the same.
bool NeedsTextMark(QByteArrayView utf8);
QString FormulaSafe(const QString& cell);

// In tab-separated text for a spreadsheet (the window's copy): made
// formula-safe, then quoted, with its quotes doubled, when it holds a tab,
// a line break or a quote.
QString TsvCell(const QString& cell);

// A table as HTML for a spreadsheet (the window's copy, beside its
// tab-separated text): each cell made formula-safe, escaped, never markup,
// and marked as text for Excel and for Calc, so that neither takes 000123,
// 3/4 or TRUE for a number, a date or a truth value. Spaces are kept as
// they are, a line break as one inside the cell; a tab or CR, which only
// a name on Linux can hold, reads as a space.
QString HtmlTable(const QList<QStringList>& rows);

// Appends a cell of tab-separated text for scripts: the bytes as they are,
// but for tab, CR, LF and backslash, written \t, \r, \n and \\, and each
// byte that is not part of valid UTF-8, written \xHH. Nothing else is
// changed, so each cell maps back to exactly its bytes. On Windows, where no
// name holds a tab, CR or LF, nothing is escaped: the UTF-8 as it is.
void AppendTsvCell(QByteArray& line, QByteArrayView bytes);

// Appends a cell of comma-separated text (RFC 4180) for a spreadsheet: made
// formula-safe, then quoted, with its quotes doubled, when it holds a comma,
// a line break or a quote. The bytes are kept as they are.
void AppendCsvCell(QByteArray& line, QByteArrayView bytes);

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when
// it does not start with one.
qsizetype Utf8SequenceLength(QByteArrayView bytes);
