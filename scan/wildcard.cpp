/*
 * Matches a whole name against a pattern in which a star stands for a run of characters, even an
 * empty one, and a question mark for one UTF-16 unit.
 */
#include "wildcard.h"

#include <QChar>

namespace {

bool SameIgnoringCase(QChar a, QChar b)
{
    return a == b || QChar::toCaseFolded(a.unicode()) == QChar::toCaseFolded(b.unicode());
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
            // The star takes one more character and matching resumes just after it: with "*.3dz"
            // and "a.3dz", "." fails on "a", so p goes back to 1 and n becomes 1.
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
