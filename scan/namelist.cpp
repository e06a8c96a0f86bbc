#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

#ifdef Q_OS_WIN
// The system's own sort key, as Explorer orders names: numbers by value, case
// ignored. Made here, not by QCollator, whose Windows keys compared as UTF-16
// gave names that differ in case alone an order that hung on the listing's.
class SortKey
{
public:
    explicit SortKey(const QString& name)
    {
        constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_DIGITSASNUMBERS;
        const auto* text = reinterpret_cast<const wchar_t*>(name.utf16());
        const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text, int(name.size()),
                                       nullptr, 0, nullptr, nullptr, 0);
        m_key.resize(std::max(size, 0));
        const int written =
            LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text, int(name.size()),
                          reinterpret_cast<LPWSTR>(m_key.data()), size, nullptr, nullptr, 0);
        m_key.truncate(std::max(written, 0));
    }
    int Compare(const SortKey& other) const { return m_key.compare(other.m_key); }

private:
    QByteArray m_key;
};
#else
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

// ICU's sort key, by the user's locale.
class SortKey
{
public:
    explicit SortKey(const QString& name) : m_key(Collator().sortKey(name)) {}
    int Compare(const SortKey& other) const { return m_key.compare(other.m_key); }

private:
    static const QCollator& Collator()
    {
        static const QCollator collator = FileManagerCollator();
        return collator;
    }
    QCollatorSortKey m_key;
};
#endif

} // namespace

void NameList::Sort()
{
    // Nothing to order, and no collator to load (ICU's takes milliseconds).
    if (m_names.size() < 2)
        return;
    // One key per name, made once: a comparison of two keys is a byte
    // comparison, where the collator would analyse both names again.
    struct Key
    {
        SortKey collated;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i)
        keys.push_back({SortKey(DecodedName(View(m_names[i]))), i});
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (const int collated = a.collated.Compare(b.collated); collated != 0)
            return collated < 0;
        return View(m_names[a.index]) < View(m_names[b.index]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const Key& key : keys)
        sorted.push_back(m_names[key.index]);
    m_names = std::move(sorted);
}
