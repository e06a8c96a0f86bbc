#include "wildcard.h"

#include <QChar>

namespace {

bool SameIgnoringCase(QChar a, QChar b)
{
    if (a == b)
        return true;
    // Two ASCII characters fold alike only as one letter in either case; a
    // match of ASCII with another character (k with the Kelvin sign) takes
    // the fold.
    const char16_t x = a.unicode();
    const char16_t y = b.unicode();
    if ((x | y) < 0x80) {
        const char16_t lower = x | 0x20;
        return lower == (y | 0x20) && lower >= u'a' && lower <= u'z';
    }
    return QChar::toCaseFolded(x) == QChar::toCaseFolded(y);
}

} // namespace

bool WildcardMatch(QStringView name, QStringView pattern)
{
    // Greedy with one backtrack point: the last star seen.
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || SameIgnoringCase(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
