/*
 * Reads a short byte field from an open file and makes text, a hexadecimal description or a
 * compact packed form of it. ReadHeaderField alone reads the file. PackHeaderDetails and
 * HeaderDetailsDescription must agree on one layout: a length byte, the field, then the size in
 * the machine's own byte order.
 */
#include "headertext.h"

#include "bytechar.h"
#include "failure.h"
#include "headerfile.h"

#include <algorithm>
#include <array>
#include <cstring>

QString HeaderTextOfField(QByteArrayView field)
{
    const ByteCharTable& chars = ByteChars();
    // The loop writes at most one character per byte, so this size is enough; without the cut
    // after it, skipped bytes would leave uninitialised characters at the end.
    QString text(field.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32)
            *out++ = QChar(chars[byte]);
    }
    text.truncate(out - text.constData());
    return text;
}

HeaderField ReadHeaderField(HeaderFile& file)
{
    // A file that by its size holds nothing at the field is not read at all:
    // files of /proc and the kernel log say size 0, and a read of them has
    // side effects (/proc/kmsg gives each byte once).
    if (file.Size() <= headerFieldOffset)
        return {};
    HeaderField field;
    field.length = file.ReadAt(headerFieldOffset, field.bytes.data(), headerFieldLength);
    return field;
}

QString ReadHeaderText(HeaderFile& file)
{
    // The temporary HeaderField lives until the whole expression ends, so the view into its bytes
    // holds while the text is made.
    return HeaderTextOfField(ReadHeaderField(file).Bytes());
}

QString HeaderFieldDescription(QByteArrayView field, qint64 fileSize)
{
    QString bytes;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (!bytes.isEmpty())
            bytes += u' ';
        const QString hex = QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        bytes += byte >= 32 ? hex : u'[' + hex + u']';
    }
    if (bytes.isEmpty())
        bytes = Tr("no header bytes");
    return Tr("Header bytes %1; file size %2 bytes (bytes in brackets are left out of the text)")
        .arg(bytes)
        .arg(fileSize);
}

QByteArrayView PackHeaderDetails(QByteArrayView field, qint64 fileSize, PackedHeaderDetails& packed)
{
    // The cap at 14 keeps the copies inside the array. A 3-byte field packs to 1 + 3 + 8 = 12
    // bytes.
    const qsizetype length = std::min(field.size(), headerFieldLength);
    packed[0] = char(length);
    std::memcpy(packed.data() + 1, field.data(), size_t(length));
    std::memcpy(packed.data() + 1 + length, &fileSize, sizeof fileSize);
    return QByteArrayView(packed.data(), 1 + length + qsizetype(sizeof fileSize));
}

QString HeaderDetailsDescription(QByteArrayView packed)
{
    const qsizetype length = packed.isEmpty() ? 0 : uchar(packed[0]);
    // The total must match before anything is copied or sliced. Empty input counts as length 0,
    // and its size 0 is not 9, so it gives an empty string.
    if (packed.size() != 1 + length + qsizetype(sizeof(qint64)))
        return {};
    qint64 fileSize = 0;
    std::memcpy(&fileSize, packed.data() + 1 + length, sizeof fileSize);
    return HeaderFieldDescription(packed.sliced(1, length), fileSize);
}
