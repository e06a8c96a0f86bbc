#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>

#include <algorithm>
#include <numeric>

QByteArrayView NameList::Native(qsizetype index) const
{
    return View(m_names.at(size_t(index)));
}

QString NameList::Display(qsizetype index) const
{
    return DisplayName(View(m_names.at(size_t(index))));
}

void NameList::Append(QByteArrayView native)
{
    m_names.push_back({m_bytes.size(), native.size()});
    m_bytes.append(native);
}

void NameList::KeepMatching(QStringView pattern)
{
    // An ASCII name is decoded into one reused buffer; a folder may hold a
    // million names that do not match.
    QString ascii;
    std::erase_if(m_names, [&](const Name& name) {
        const QByteArrayView native = View(name);
        if (!IsAscii(native))
            return !WildcardMatch(DecodedName(native), pattern);
        ascii.resize(native.size());
        std::transform(native.begin(), native.end(), ascii.begin(),
                       [](char c) { return QChar(char16_t(c)); });
        return !WildcardMatch(ascii, pattern);
    });
    Compact();
}

void NameList::Compact()
{
    QByteArray bytes;
    qsizetype total = 0;
    for (const Name& name : m_names)
        total += name.length;
    if (total == m_bytes.size())
        return;
    bytes.reserve(total);
    for (Name& name : m_names) {
        const QByteArrayView view = View(name);
        name.offset = bytes.size();
        bytes.append(view);
    }
    m_bytes = std::move(bytes);
    m_names.shrink_to_fit();
}

void NameList::Sort()
{
    // Each name's case-folded form, as UTF-8, is made once into one buffer;
    // UTF-8 compares as bytes in code point order.
    QByteArray folded;
    folded.reserve(m_bytes.size());
    std::vector<Name> keys(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        const QByteArrayView native = View(m_names[i]);
        keys[i].offset = folded.size();
        if (IsAscii(native)) {
            // Case folding maps A-Z to a-z and leaves the rest of ASCII.
            for (const char c : native)
                folded += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        } else {
            folded += DecodedName(native).toCaseFolded().toUtf8();
        }
        keys[i].length = folded.size() - keys[i].offset;
    }
    std::vector<size_t> order(m_names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QByteArrayView x = QByteArrayView(folded).sliced(keys[a].offset, keys[a].length);
        const QByteArrayView y = QByteArrayView(folded).sliced(keys[b].offset, keys[b].length);
        if (const int byFolded = x.compare(y); byFolded != 0)
            return byFolded < 0;
        return View(m_names[a]) < View(m_names[b]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const size_t at : order)
        sorted.push_back(m_names[at]);
    m_names = std::move(sorted);
}
