#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QtEndian>

#include <algorithm>
#include <array>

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
    // UTF-8 compares as bytes in code point order. Its first 16 bytes, as
    // two big-endian numbers, decide most comparisons without a look at the
    // buffer: names such as model_00001.3dz differ in their last digits.
    QByteArray folded;
    folded.reserve(m_bytes.size());
    struct Key
    {
        quint64 high = 0;
        quint64 low = 0;
        Name folded;
        size_t index = 0;
    };
    std::vector<Key> keys(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        const QByteArrayView native = View(m_names[i]);
        Key& key = keys[i];
        key.index = i;
        key.folded.offset = folded.size();
        if (IsAscii(native)) {
            // Case folding maps A-Z to a-z and leaves the rest of ASCII.
            folded.resize(key.folded.offset + native.size());
            std::transform(native.begin(), native.end(), folded.data() + key.folded.offset,
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        } else {
            folded += DecodedName(native).toCaseFolded().toUtf8();
        }
        key.folded.length = folded.size() - key.folded.offset;
        // Zeros after a short name: no name holds a zero byte, so a name
        // still sorts before every longer name it begins.
        std::array<uchar, 16> prefix{};
        std::copy_n(folded.constData() + key.folded.offset,
                    std::min(key.folded.length, qsizetype(prefix.size())), prefix.begin());
        key.high = qFromBigEndian<quint64>(prefix.data());
        key.low = qFromBigEndian<quint64>(prefix.data() + 8);
    }
    const QByteArrayView all(folded);
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        const QByteArrayView x = all.sliced(a.folded.offset, a.folded.length);
        const QByteArrayView y = all.sliced(b.folded.offset, b.folded.length);
        if (const int byFolded = x.compare(y); byFolded != 0)
            return byFolded < 0;
        return View(m_names[a.index]) < View(m_names[b.index]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const Key& key : keys)
        sorted.push_back(m_names[key.index]);
    m_names = std::move(sorted);
}
