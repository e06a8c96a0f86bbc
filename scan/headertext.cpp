#include "headertext.h"

#include "bytechar.h"
#include "failure.h"
#include "headerfile.h"

#include <array>

QString HeaderTextOfField(QByteArrayView field)
{
    QString text(field.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32)
            *out++ = CharOfByte(byte);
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
    std::array<char, headerFieldLength> field{};
    const qsizetype got = file.ReadAt(headerFieldOffset, field.data(), headerFieldLength);
    const QByteArrayView bytes(field.data(), got);
    return {bytes.toByteArray(), HeaderTextOfField(bytes)};
}

QString ReadHeaderText(HeaderFile& file)
{
    return ReadHeaderField(file).text;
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
