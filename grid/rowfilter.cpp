#include "rowfilter.h"

#include "checked.h"
#include "grid.h"

#include <array>
#include <string_view>

namespace {

// Whether the upper case of `unit`, from U+0100 on, is the one character
// QChar::toUpper() gives. It is not for Unicode's few characters that become
// two or three (ŉ to ʼN, the ligatures ﬀ to FF, Greek with a subscript
// iota...), nor for half of a surrogate pair; those take QString::toUpper().
bool UpperIsOneUnit(char16_t unit)
{
    return !(unit == 0x0149 || unit == 0x01F0 || unit == 0x0390 || unit == 0x03B0 ||
             unit == 0x0587 || (unit >= 0x1E96 && unit <= 0x1E9A) ||
             (unit >= 0x1F50 && unit <= 0x1FFF) || (unit >= 0xFB00 && unit <= 0xFB17) ||
             QChar::isSurrogate(unit));
}

// The one-character upper case of each Latin-1 character; ß, whose upper
// case is "SS", is written apart.
using Latin1Table = std::array<char16_t, 256>;
const Latin1Table& Latin1Upper()
{
    static const Latin1Table table = [] {
        Latin1Table upper{};
        for (size_t unit = 0; unit < upper.size(); ++unit)
            upper[unit] = QChar::toUpper(char16_t(unit));
        return upper;
    }();
    return table;
}

constexpr char16_t sharpS = 0x00DF;

} // namespace

bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText)
{
    // An empty search text keeps every row, one with an empty header too.
    if (upperSearchText.isEmpty())
        return true;
    // Header texts are short: they are upper-cased on the stack, character
    // by character, without the string toUpper() makes for each row, and
    // Latin-1 from a table. A header may hold any byte from 32 on; with the
    // stack for ASCII texts alone, a search of 32,766 texts with bytes of
    // 128 and more spent most of its time on the allocations.
    constexpr qsizetype longestOnStack = 32;
    if (headerText.size() <= longestOnStack) {
        std::array<char16_t, 2 * longestOnStack> upper; // room for ß as "SS"
        const Latin1Table& latin1 = Latin1Upper();
        size_t length = 0;
        bool whole = true;
        for (const QChar c : headerText) {
            const char16_t unit = c.unicode();
            if (unit == sharpS) {
                upper[length++] = u'S';
                upper[length++] = u'S';
            } else if (unit < latin1.size()) {
                upper[length++] = latin1[unit];
            } else if (UpperIsOneUnit(unit)) {
                upper[length++] = QChar::toUpper(unit);
            } else {
                whole = false;
                break;
            }
        }
        if (whole) {
            const QStringView needle(upperSearchText);
            return std::u16string_view(upper.data(), length)
                       .find(needle.utf16(), 0, size_t(needle.size())) != std::u16string_view::npos;
        }
    }
    // Upper case, not case folding: "ß" must match "SS". clazy's hint to
    // compare without regard to case would change which rows match.
    return headerText.toUpper().contains( // clazy:exclude=qstring-insensitive-allocation
        upperSearchText, Qt::CaseSensitive);
}

void SearchRows(Grid& grid, const QString& searchText, qint16 standardRowHeight)
{
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    const QString upperSearchText = searchText.toUpper();
    // Each row is shown before it is tested, so that a failure in the test
    // leaves that row shown.
    for (qint32 row = 1; row <= last; ++row) {
        grid.SetRowHeight(row, standardRowHeight);
        if (!HeaderTextMatches(grid.TextMatrix(row, 1), upperSearchText))
            grid.SetRowHeight(row, 0);
    }
}

void RestoreRows(Grid& grid, qint16 standardRowHeight)
{
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    for (qint32 row = 0; row <= last; ++row)
        grid.SetRowHeight(row, standardRowHeight);
}
