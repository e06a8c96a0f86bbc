#include "rowfilter.h"

#include "checked.h"
#include "grid.h"

#include <array>

namespace {

// Whether the upper case of `unit` is the one character QChar::toUpper()
// gives. It is not for Unicode's few characters that become two or three
// (ß to SS, ŉ to ʼN, the ligatures ﬀ to FF, Greek with a subscript iota...),
// nor for half of a surrogate pair; those take QString::toUpper().
bool UpperIsOneUnit(char16_t unit)
{
    return !(unit == 0x00DF || unit == 0x0149 || unit == 0x01F0 || unit == 0x0390 ||
             unit == 0x03B0 || unit == 0x0587 || (unit >= 0x1E96 && unit <= 0x1E9A) ||
             (unit >= 0x1F50 && unit <= 0x1FFF) || (unit >= 0xFB00 && unit <= 0xFB17) ||
             QChar::isSurrogate(unit));
}

} // namespace

bool HeaderTextMatches(const QString& headerText, const QString& upperSearchText)
{
    // An empty search text keeps every row, one with an empty header too.
    if (upperSearchText.isEmpty())
        return true;
    // Header texts are short: they are upper-cased on the stack, character
    // by character, without the string toUpper() makes for each row; ASCII
    // needs no table. In scripts/bench, whose header texts hold bytes of
    // 128 and more, a search that keeps one row in 100 of 32,766 took 2.17
    // times its floor (filter and paint) with the stack for ASCII texts
    // alone, and 1.09 with it for every text.
    std::array<char16_t, 32> upper;
    if (headerText.size() <= qsizetype(upper.size())) {
        qsizetype length = 0;
        for (const QChar c : headerText) {
            const char16_t unit = c.unicode();
            if (unit < 0x80)
                upper[size_t(length++)] =
                    unit >= u'a' && unit <= u'z' ? char16_t(unit - 0x20) : unit;
            else if (UpperIsOneUnit(unit))
                upper[size_t(length++)] = QChar::toUpper(unit);
            else
                break;
        }
        if (length == headerText.size())
            return QStringView(upper.data(), length).contains(upperSearchText);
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
