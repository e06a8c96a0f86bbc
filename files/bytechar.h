#pragma once

#include <QChar>

#include <array>

// The character a header byte stands for. On Windows that is the system's
// ANSI code page; elsewhere Windows-1252, the code page the files come from,
// with the five bytes it leaves undefined mapped to U+0081, U+008D, U+008F,
// U+0090 and U+009D, as Windows maps them.
QChar CharOfByte(unsigned char byte);

// CharOfByte() of every byte, for a loop over many.
using ByteCharTable = std::array<char16_t, 256>;
const ByteCharTable& ByteChars();

// Windows-1252 alone, whatever the system.
QChar Windows1252Char(unsigned char byte);
