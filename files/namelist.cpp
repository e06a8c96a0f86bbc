#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <utility>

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

// The order of the system's file manager: numbers by their value, letter
// case aside, punctuation counted. The C locale collates by code point and
// ignores numeric mode; a system without a locale sorts as English does.
QCollator FileManagerCollator()
{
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
    if (m_names.size() < 2)
        return;
    struct Entry
    {
        QString name;
        size_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        entries.push_back({DecodedName(View(m_names[i])), i});
    const QCollator collator = FileManagerCollator();
    // Names that collate alike are ordered by their bytes, so that the
    // order never depends on the listing's.
    const auto tie = [this](const Entry& a, const Entry& b) {
        return View(m_names[a.index]) < View(m_names[b.index]);
    };
#ifdef Q_OS_WIN
    // Qt's Windows sort keys compare as UTF-16 text, not as the bytes the
    // system made them of, so the names are compared by the system itself.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int collated = collator.compare(a.name, b.name);
        return collated != 0 ? collated < 0 : tie(a, b);
    });
#else
    // One key a name, made once: a comparison of two keys does not
    // analyse both names again.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const Entry& entry : entries)
        keys.push_back(collator.sortKey(entry.name));
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int collated = keys[a.index].compare(keys[b.index]);
        return collated != 0 ? collated < 0 : tie(a, b);
    });
#endif
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const Entry& entry : entries)
        sorted.push_back(m_names[entry.index]);
    m_names = std::move(sorted);
}
