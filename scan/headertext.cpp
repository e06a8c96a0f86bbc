#include "headertext.h"

#include "bytechar.h"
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

QString ReadHeaderText(HeaderFile& file)
{
    // A file that by its size holds nothing at the field is not read at all:
    // files of /proc and the kernel log say size 0, and a read of them has
    // side effects (/proc/kmsg gives each byte once).
    if (file.Size() <= headerFieldOffset)
        return {};
    std::array<char, headerFieldLength> field{};
    const qsizetype got = file.ReadAt(headerFieldOffset, field.data(), headerFieldLength);
    return HeaderTextOfField(QByteArrayView(field.data(), got));
}
