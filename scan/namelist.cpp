#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <algorithm>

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

namespace {

QCollator FileManagerCollator()
{
    // The C locale collates by code point and ignores numeric mode; a system
    // without a locale sorts as English does.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    return collator;
}

} // namespace

void NameList::Sort()
{
    // One key per name, made once: a comparison of two keys is a byte
    // comparison, where the collator would analyse both names again.
    static const QCollator collator = FileManagerCollator();
    struct Key
    {
        QCollatorSortKey collated;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        keys.push_back({collator.sortKey(DecodedName(View(m_names[i]))), i});
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (const int collated = a.collated.compare(b.collated); collated != 0)
            return collated < 0;
        return View(m_names[a.index]) < View(m_names[b.index]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const Key& key : keys)
        sorted.push_back(m_names[key.index]);
    m_names = std::move(sorted);
}
