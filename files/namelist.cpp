#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unicode/ucol.h>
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
void AppendSortKey(QByteArray& keys, const QString& name)
{
    constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_DIGITSASNUMBERS;
    const auto* text = reinterpret_cast<const wchar_t*>(name.utf16());
    const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text, int(name.size()), nullptr,
                                   0, nullptr, nullptr, 0);
    if (size <= 0)
        return;
    const qsizetype at = keys.size();
    keys.resize(at + size);
    const int written =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text, int(name.size()),
                      reinterpret_cast<LPWSTR>(keys.data() + at), size, nullptr, nullptr, 0);
    keys.truncate(at + std::max(written, 0));
}
#else
// ICU's collator, set as QCollator sets it for numeric mode without regard to
// case. Used through ICU itself so that the keys of a whole listing go into one
// buffer: one QCollatorSortKey a name took 110 bytes and two allocations, 3.6
// MB for a folder of 32,766 files.
class Collator
{
public:
    Collator()
    {
        // The C locale collates by code point and ignores numeric mode; a
        // system without a locale sorts as English does.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        UErrorCode status = U_ZERO_ERROR;
        m_collator =
            ucol_open(locale.bcp47Name().replace(u'-', u'_').toLatin1().constData(), &status);
        if (U_FAILURE(status)) {
            m_collator = nullptr;
            return;
        }
        for (const auto& [attribute, value] :
             {std::pair{UCOL_NORMALIZATION_MODE, UCOL_ON}, std::pair{UCOL_STRENGTH, UCOL_SECONDARY},
              std::pair{UCOL_NUMERIC_COLLATION, UCOL_ON},
              std::pair{UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE}}) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(m_collator, attribute, value, &status);
        }
    }
    ~Collator()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    Q_DISABLE_COPY_MOVE(Collator)

    // Without a collator the names are ordered by their bytes alone.
    void AppendKey(QByteArray& keys, const QString& name) const
    {
        if (!m_collator)
            return;
        const auto* text = reinterpret_cast<const UChar*>(name.utf16());
        const qsizetype at = keys.size();
        int32_t room = int32_t(16 + 2 * name.size());
        for (;;) {
            keys.resize(at + room);
            const int32_t size =
                ucol_getSortKey(m_collator, text, int32_t(name.size()),
                                reinterpret_cast<uint8_t*>(keys.data() + at), room);
            if (size <= room) {
                keys.truncate(at + size);
                return;
            }
            room = size;
        }
    }

private:
    UCollator* m_collator = nullptr;
};

void AppendSortKey(QByteArray& keys, const QString& name)
{
    static const Collator collator;
    collator.AppendKey(keys, name);
}
#endif

} // namespace

void NameList::Sort()
{
    // Nothing to order, and no collator to load (ICU's takes milliseconds).
    if (m_names.size() < 2)
        return;
    // One key per name, made once, all in one buffer: a comparison of two
    // keys is a byte comparison, where the collator would analyse both names
    // again.
    struct Key
    {
        qsizetype offset;
        qsizetype length;
        size_t index;
    };
    QByteArray bytes;
    std::vector<Key> keys;
    keys.reserve(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        const qsizetype offset = bytes.size();
        AppendSortKey(bytes, DecodedName(View(m_names[i])));
        keys.push_back({offset, bytes.size() - offset, i});
    }
    // Keys compare as bytes, a shorter key before a longer that it begins.
    const auto compare = [&bytes](const Key& a, const Key& b) {
        const int common = std::memcmp(bytes.constData() + a.offset, bytes.constData() + b.offset,
                                       size_t(std::min(a.length, b.length)));
        return common != 0 ? common : (a.length > b.length) - (a.length < b.length);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (const int collated = compare(a, b); collated != 0)
            return collated < 0;
        return View(m_names[a.index]) < View(m_names[b.index]);
    });
    std::vector<Name> sorted;
    sorted.reserve(m_names.size());
    for (const Key& k : keys)
        sorted.push_back(m_names[k.index]);
    m_names = std::move(sorted);
}
