#include "rowfilter.h"

#include "checked.h"
#include "grid.h"

#include <array>
#include <memory>
#include <string_view>

namespace {

// Upper-casing a whole text maps it one character at a time, but some
// characters (ß to SS) grow. For the characters below `tableEnd`, the table
// holds each one's upper case when it is a single character, or `grows`;
// texts made only of such characters are matched without allocating.
constexpr char16_t tableEnd = 0x2200;
constexpr char16_t grows = 0xFFFF;

using UpperTable = std::array<char16_t, tableEnd>;

std::unique_ptr<const UpperTable> BuildUpperTable()
{
    auto table = std::make_unique<UpperTable>();
    for (char16_t c = 0; c < tableEnd; ++c) {
        const QString upper = QString(QChar(c)).toUpper();
        (*table)[c] = upper.size() == 1 ? upper.front().unicode() : grows;
    }
    return table;
}

const UpperTable& Upper()
{
    static const std::unique_ptr<const UpperTable> table = BuildUpperTable();
    return *table;
}

} // namespace

bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText)
{
    if (upperSearchText.isEmpty())
        return true;
    std::array<char16_t, 32> upper;
    if (headerText.size() <= qsizetype(upper.size())) {
        const UpperTable& table = Upper();
        qsizetype length = 0;
        for (const QChar c : headerText) {
            const char16_t unit = c.unicode();
            if (unit >= tableEnd || table[unit] == grows)
                break;
            upper[size_t(length++)] = table[unit];
        }
        if (length == headerText.size()) {
            const std::u16string_view text(upper.data(), size_t(length));
            const std::u16string_view search(
                reinterpret_cast<const char16_t*>(upperSearchText.constData()),
                size_t(upperSearchText.size()));
            return text.find(search) != std::u16string_view::npos;
        }
    }
    return headerText.toUpper().indexOf(upperSearchText, 0, Qt::CaseSensitive) >= 0;
}

void SearchRows(Grid& grid, const QString& searchText, qint16 standardRowHeight)
{
    const qint32 last = Checked::Sub32(grid.Rows(), 1, "The last row number");
    const QString upperSearchText = searchText.toUpper();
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
