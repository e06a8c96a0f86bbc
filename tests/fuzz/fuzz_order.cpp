// Any name: a listing keeps it for `*.3dz` exactly when its last four
// characters fold to ".3dz", and any name matches any pattern as a plain
// matcher says. Any three names: the listing's order is one order whatever
// order the folder gives them in, and each pair in it is ordered as the two
// alone are, as a strict weak order (broken by the bytes) must give.

#include "fuzzinput.h"
#include "namelist.h"
#include "nativename.h"
#include "wildcard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool SameFolded(QChar a, QChar b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

// Whether `name` ends in ".3dz" in any case: its characters, not its code
// units, so that a character beyond the BMP never counts as one of them.
bool EndsIn3dz(const QString& name)
{
    const QList<uint> codes = name.toUcs4();
    if (codes.size() < 4)
        return false;
    const char16_t suffix[] = u".3dz";
    for (qsizetype i = 0; i < 4; ++i)
        if (QChar::toCaseFolded(char32_t(codes[codes.size() - 4 + i])) != suffix[i])
            return false;
    return true;
}

// A table of which part of the name each part of the pattern can match.
bool PlainMatch(QStringView name, QStringView pattern)
{
    std::vector<std::vector<bool>> matches(size_t(pattern.size()) + 1,
                                           std::vector<bool>(size_t(name.size()) + 1));
    matches[0][0] = true;
    for (qsizetype p = 1; p <= pattern.size(); ++p) {
        const QChar c = pattern[p - 1];
        for (qsizetype n = 0; n <= name.size(); ++n) {
            if (c == u'*')
                matches[p][n] = matches[p - 1][n] || (n > 0 && matches[p][n - 1]);
            else if (n > 0)
                matches[p][n] = matches[p - 1][n - 1] && (c == u'?' || SameFolded(c, name[n - 1]));
        }
    }
    return matches[size_t(pattern.size())][size_t(name.size())];
}

QList<QByteArray> Sorted(const QList<QByteArrayView>& names)
{
    NameList list;
    for (const QByteArrayView name : names)
        list.Append(name);
    list.Sort();
    QList<QByteArray> sorted;
    for (qsizetype i = 0; i < list.Count(); ++i)
        sorted.push_back(list.Native(i).toByteArray());
    return sorted;
}

void CheckMatch(QByteArrayView name, QStringView pattern)
{
    const QString decoded = DecodedName(name);
    NameList list;
    list.Append(name);
    list.KeepMatching(u"*.3dz");
    Require((list.Count() == 1) == EndsIn3dz(decoded), "*.3dz keeps the names ending in it", name,
            decoded);
    Require(WildcardMatch(decoded, pattern) == PlainMatch(decoded, pattern),
            "a wildcard matches as a plain matcher does", decoded, pattern.toString());
}

void CheckOrder(const std::array<QByteArrayView, 3>& names)
{
    std::array<int, 3> order{0, 1, 2};
    QList<QByteArray> first;
    do {
        const QList<QByteArray> sorted =
            Sorted({names[size_t(order[0])], names[size_t(order[1])], names[size_t(order[2])]});
        if (first.isEmpty())
            first = sorted;
        Require(sorted == first, "one order whatever the folder's", first, sorted);
    } while (std::next_permutation(order.begin(), order.end()));
    for (qsizetype i = 0; i < 3; ++i) {
        for (qsizetype j = i + 1; j < 3; ++j) {
            const QList<QByteArray> pair = Sorted({first[i], first[j]});
            Require(pair == QList<QByteArray>{first[i], first[j]},
                    "a pair is ordered as in the three", first, pair);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView a = input.Take();
    const QByteArrayView b = input.Take();
    const QByteArrayView c = input.Rest();
    // A pattern as a user types it: a short text.
    const QString pattern = QString::fromUtf8(b.first(std::min<qsizetype>(b.size(), 24)));
    CheckMatch(a, pattern);
    CheckMatch(c, pattern);
    CheckOrder({a, b, c});
    return 0;
}
