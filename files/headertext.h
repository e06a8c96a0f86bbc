#pragma once

#include "headerdetails.h"

#include <QByteArrayView>
#include <QString>

class HeaderFile;

// The header text field of a .3dz file: the 14 bytes at offsets 2 to 15.
inline constexpr qint64 headerFieldOffset = 2;
inline constexpr qsizetype headerFieldLength = HeaderDetails::fieldLength;

// The text of a header field: each byte of value 32 or more, in file order,
// as its character; bytes below 32 are skipped wherever they stand. A field
// cut short by the end of the file gives the bytes it has.
QString HeaderTextOfField(QByteArrayView field);

// The header text of a file read with ReadHeaderDetails.
QString HeaderTextOf(const HeaderDetails& details);

// Reads the header field of the open file, with one read, and returns it
// with the file's size; the file stays open. A read error throws Failure.
HeaderDetails ReadHeaderDetails(HeaderFile& file);

// Reads the header field of the open file and returns its text; the file
// stays open. A read error throws Failure.
QString ReadHeaderText(HeaderFile& file);

// How the text was made, for the header's tooltip: the field's bytes in
// hexadecimal, the skipped ones (below 32) in brackets, and the file's size,
// a sentence a line.
QString HeaderDetailsText(const HeaderDetails& details);
