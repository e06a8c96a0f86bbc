#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <system_error>
#include <thread>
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

namespace {

// A part of a list sorted by a thread of its own has at least this many
// names: fewer are sorted sooner than a thread starts.
constexpr size_t leastPart = 4096;

// Runs part(i) for each i below `parts`: the first here, the others on
// threads of their own, or here too when the system has no thread to give.
template <typename Part> void InParallel(size_t parts, const Part& part)
{
    std::vector<std::thread> threads;
    size_t here = 1;
    try {
        for (; here < parts; ++here)
            threads.emplace_back(part, here);
    } catch (const std::system_error&) {
    }
    part(0);
    for (; here < parts; ++here)
        part(here);
    for (std::thread& thread : threads)
        thread.join();
}

// Sorts `entries` in `parts` parts at once, `prepare(part, begin, end)`
// first making each part's entries and giving the order to sort it by;
// then merges the parts, two at a time, by `merged`.
template <typename Entry, typename Prepare, typename Less>
void SortInParts(std::vector<Entry>& entries, size_t parts, const Prepare& prepare,
                 const Less& merged)
{
    const size_t count = entries.size();
    const auto bound = [&](size_t part) { return count * part / parts; };
    InParallel(parts, [&](size_t part) {
        const auto less = prepare(part, bound(part), bound(part + 1));
        std::sort(entries.begin() + qsizetype(bound(part)),
                  entries.begin() + qsizetype(bound(part + 1)), less);
    });
    for (size_t width = 1; width < parts; width *= 2)
        for (size_t part = 0; part + width < parts; part += 2 * width)
            std::inplace_merge(
                entries.begin() + qsizetype(bound(part)),
                entries.begin() + qsizetype(bound(part + width)),
                entries.begin() + qsizetype(bound(std::min(parts, part + 2 * width))), merged);
}

} // namespace

void NameList::Sort(int threads)
{
    const size_t count = m_names.size();
    if (count < 2)
        return;
    const size_t parts = std::clamp<size_t>(count / leastPart, 1, size_t(std::max(threads, 1)));
    // Names that collate alike are ordered by their bytes, so that the
    // order never depends on the listing's.
    const auto tie = [this](size_t a, size_t b) { return View(m_names[a]) < View(m_names[b]); };
#ifdef Q_OS_WIN
    // Qt's Windows sort keys compare as UTF-16 text, not as the bytes the
    // system made them of, so the names are compared by the system itself,
    // with a collator for each thread.
    struct Entry
    {
        QString name;
        size_t index;
    };
    const auto byCollator = [tie](const QCollator& collator) {
        return [&collator, tie](const Entry& a, const Entry& b) {
            const int collated = collator.compare(a.name, b.name);
            return collated != 0 ? collated < 0 : tie(a.index, b.index);
        };
    };
    std::vector<Entry> entries(count);
    std::vector<QCollator> collators;
    for (size_t part = 0; part < parts; ++part)
        collators.push_back(FileManagerCollator());
    SortInParts(
        entries, parts,
        [&](size_t part, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                entries[i] = {DecodedName(View(m_names[i])), i};
            return byCollator(collators[part]);
        },
        byCollator(collators[0]));
#else
    // One key a name, made once: a comparison of two keys does not
    // analyse both names again. Each part's keys are its thread's, made
    // with a collator of its own.
    struct Entry
    {
        const QCollatorSortKey* key;
        size_t index;
    };
    const auto less = [tie](const Entry& a, const Entry& b) {
        const int collated = a.key->compare(*b.key);
        return collated != 0 ? collated < 0 : tie(a.index, b.index);
    };
    std::vector<Entry> entries(count);
    std::vector<std::vector<QCollatorSortKey>> keys(parts);
    SortInParts(
        entries, parts,
        [&](size_t part, size_t begin, size_t end) {
            const QCollator collator = FileManagerCollator();
            std::vector<QCollatorSortKey>& own = keys[part];
            own.reserve(end - begin);
            for (size_t i = begin; i < end; ++i)
                own.push_back(collator.sortKey(DecodedName(View(m_names[i]))));
            for (size_t i = begin; i < end; ++i)
                entries[i] = {&own[i - begin], i};
            return less;
        },
        less);
#endif
    std::vector<Name> sorted;
    sorted.reserve(count);
    for (const Entry& entry : entries)
        sorted.push_back(m_names[entry.index]);
    m_names = std::move(sorted);
}
