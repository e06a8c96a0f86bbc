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
    std::array<char, headerFieldLength> field{};
    const qsizetype got = file.ReadAt(headerFieldOffset, field.data(), headerFieldLength);
    return HeaderTextOfField(QByteArrayView(field.data(), got));
}
