#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

class HeaderFile;

// The header text field of a .3dz file: the 14 bytes at offsets 2 to 15.
inline constexpr qint64 headerFieldOffset = 2;
inline constexpr qsizetype headerFieldLength = 14;

// The text of a header field: each byte of value 32 or more, in file order,
// as its character; bytes below 32 are skipped wherever they stand. A field
// cut short by the end of the file gives the bytes it has.
QString HeaderTextOfField(QByteArrayView field);

// Reads the header field of the open file and returns its text; the file
// stays open. A read error throws Failure.
QString ReadHeaderText(HeaderFile& file);

// The header field's bytes as one read of the open file gave them; the file
// stays open. A read error throws Failure.
struct HeaderField
{
    std::array<char, headerFieldLength> bytes{};
    qsizetype length = 0;
    QByteArrayView Bytes() const { return QByteArrayView(bytes.data(), length); }
};
HeaderField ReadHeaderField(HeaderFile& file);

// The field's bytes in hexadecimal, the skipped ones (below 32) in brackets,
// and the file's size: "4E 41 [00] 4D …; file size 1234 bytes".
QString HeaderFieldDescription(QByteArrayView field, qint64 fileSize);

// The field and the file's size packed into at most 23 bytes, and the
// description made from them.
using PackedHeaderDetails = std::array<char, 1 + headerFieldLength + sizeof(qint64)>;
QByteArrayView PackHeaderDetails(QByteArrayView field, qint64 fileSize,
                                 PackedHeaderDetails& packed);
QString HeaderDetailsDescription(QByteArrayView packed);
