/*
 * Maps single bytes to characters through a table of 256 entries, filled from the system code page
 * on Windows and from Windows1252Char elsewhere.
 */
#include "bytechar.h"

#include <array>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// 0x80 .. 0x9F of Windows-1252; every other byte is its Latin-1 character.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

ByteCharTable MakeByteChars()
{
    ByteCharTable table{};
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    for (int byte = 0; byte < 256; ++byte) {
#ifdef Q_OS_WIN
        const char in = char(byte);
        wchar_t out = 0;
        const int written = MultiByteToWideChar(CP_ACP, 0, &in, 1, &out, 1);
        // A byte the code page cannot convert becomes U+FFFD, the replacement character.
        table[size_t(byte)] = written == 1 ? char16_t(out) : char16_t(0xFFFD);
#else
        table[size_t(byte)] = Windows1252Char(uchar(byte)).unicode();
#endif
    }
    return table;
}

} // namespace

QChar Windows1252Char(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(windows1252High[byte - 0x80]);
    return QChar(char16_t(byte));
}

const ByteCharTable& ByteChars()
{
    // Built on the first call; C++ makes this initialization run once even when threads race.
    static const ByteCharTable table = MakeByteChars();
    return table;
}

QChar CharOfByte(unsigned char byte)
{
    return QChar(ByteChars()[byte]);
}
