#include "headertext.h"

#include "bytechar.h"
#include "failure.h"
#include "headerfile.h"

#include <algorithm>

QString HeaderTextOfField(QByteArrayView field)
{
    const ByteCharTable& chars = ByteChars();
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

QString HeaderTextOf(const HeaderDetails& details)
{
    return HeaderTextOfField(details.Field());
}

HeaderDetails ReadHeaderDetails(HeaderFile& file)
{
    HeaderDetails details;
    details.fileSize = file.Size();
    // A file that by its size holds nothing at the field is not read at all:
    // files of /proc and the kernel log say size 0, and a read of them has
    // side effects (/proc/kmsg gives each byte once).
    if (file.Size() <= headerFieldOffset)
        return details;
    // No more than the file holds by its size: a file that ends inside the
    // field is read with one call, not a second that finds its end.
    const auto wanted =
        qsizetype(std::min<qint64>(headerFieldLength, file.Size() - headerFieldOffset));
    details.length = quint8(file.ReadAt(headerFieldOffset, details.field.data(), wanted));
    return details;
}

QString ReadHeaderText(HeaderFile& file)
{
    return HeaderTextOfField(ReadHeaderDetails(file).Field());
}

QString HeaderDetailsText(const HeaderDetails& details)
{
    QString bytes;
    bool skipped = false;
    for (const char c : details.Field()) {
        const auto byte = static_cast<unsigned char>(c);
        if (!bytes.isEmpty())
            bytes += u' ';
        const QString hex = QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        skipped = skipped || byte < 32;
        bytes += byte >= 32 ? hex : u'[' + hex + u']';
    }
    const QString size = details.fileSize == 1
                             ? Orvanel::tr("The file is 1 byte long.")
                             : Orvanel::tr("The file is %1 bytes long.").arg(details.fileSize);
    if (bytes.isEmpty())
        return Orvanel::tr("The file holds no header bytes, so its header text is empty.") + u'\n' +
               size;
    QString text = Orvanel::tr("Header bytes: %1").arg(bytes) + u'\n' + size;
    if (skipped)
        text += u'\n' + Orvanel::tr("Bytes in brackets are below 32 and left out of the text.");
    return text;
}
