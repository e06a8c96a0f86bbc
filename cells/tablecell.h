#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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
