#include "namelist.h"

#include "nativename.h"
#include "wildcard.h"

#include <QChar>
#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <atomic>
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

namespace {

// A name as DecodedName() gives it, an ASCII one decoded into `text` as it
// is, without allocating: a folder may hold a million names.
void DecodeInto(QByteArrayView native, QString& text)
{
    if (!IsAscii(native)) {
        text = DecodedName(native);
        return;
    }
    text.resize(native.size());
    std::transform(native.begin(), native.end(), text.begin(),
                   [](char c) { return QChar(char16_t(c)); });
}

} // namespace

void NameList::KeepMatching(QStringView pattern)
{
    QString text;
    std::erase_if(m_names, [&](const Name& name) {
        DecodeInto(View(name), text);
        return !WildcardMatch(text, pattern);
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
// The keys of this many names at most are held at once: a folder of a
// million names is sorted in rounds of this many, which are then merged
// by comparing the names themselves.
constexpr size_t mostKeys = size_t(1) << 16;

// Runs work(i) for each i below `count`, on up to `threads` threads, this
// one among them (alone where the system has no thread to give).
template <typename Work> void InParallel(size_t count, int threads, const Work& work)
{
    std::atomic<size_t> next{0};
    const auto take = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < std::min(count, size_t(std::max(threads, 1))))
            helpers.emplace_back(take);
    } catch (const std::system_error&) {
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
}

// Merges the sorted runs of `entries` between the bounds `bound(0)` to
// `bound(runs)`, two at a time, the pairs of a level at once, each by the
// order that `order()` makes for its thread.
template <typename Entry, typename Bound, typename Order>
void MergeRuns(std::vector<Entry>& entries, size_t runs, int threads, const Bound& bound,
               const Order& order)
{
    const auto at = [&](size_t run) { return entries.begin() + qsizetype(bound(run)); };
    for (size_t width = 1; width < runs; width *= 2) {
        const size_t pairs = (runs - width + 2 * width - 1) / (2 * width);
        InParallel(pairs, threads, [&](size_t pair) {
            const size_t run = pair * 2 * width;
            std::inplace_merge(at(run), at(run + width), at(std::min(runs, run + 2 * width)),
                               order());
        });
    }
}

// Sorts entries `first` to `last` in parts on up to `threads` threads,
// `prepare(begin, end)` first making a part's entries and the order to
// sort it by; then merges the parts by `order()`.
template <typename Entry, typename Prepare, typename Order>
void SortInParts(std::vector<Entry>& entries, size_t first, size_t last, int threads,
                 const Prepare& prepare, const Order& order)
{
    const size_t parts = std::clamp<size_t>((last - first) / leastPart, 1, size_t(threads));
    const auto bound = [&](size_t part) { return first + (last - first) * part / parts; };
    InParallel(parts, threads, [&](size_t part) {
        const auto less = prepare(bound(part), bound(part + 1));
        std::sort(entries.begin() + qsizetype(bound(part)),
                  entries.begin() + qsizetype(bound(part + 1)), less);
    });
    MergeRuns(entries, parts, threads, bound, order);
}

} // namespace

void NameList::Sort(int threads)
{
    const size_t count = m_names.size();
    if (count < 2)
        return;
    threads = std::max(threads, 1);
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
    const auto order = [tie] {
        return [collator = FileManagerCollator(), tie](const Entry& a, const Entry& b) {
            const int collated = collator.compare(a.name, b.name);
            return collated != 0 ? collated < 0 : tie(a.index, b.index);
        };
    };
    std::vector<Entry> entries(count);
    SortInParts(
        entries, 0, count, threads,
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                entries[i] = {DecodedName(View(m_names[i])), i};
            return order();
        },
        order);
#else
    // One key a name, made once: a comparison of two keys does not
    // analyse both names again. Each part's keys are its thread's, made
    // with a collator of its own.
    struct Entry
    {
        const QCollatorSortKey* key;
        size_t index;
    };
    const auto byKey = [tie](const Entry& a, const Entry& b) {
        const int collated = a.key->compare(*b.key);
        return collated != 0 ? collated < 0 : tie(a.index, b.index);
    };
    std::vector<Entry> entries(count);
    const size_t rounds = (count + mostKeys - 1) / mostKeys;
    const auto round = [count](size_t at) { return std::min(count, at * mostKeys); };
    for (size_t at = 0; at < rounds; ++at) {
        std::vector<std::vector<QCollatorSortKey>> keys(static_cast<size_t>(threads));
        std::atomic<size_t> nextKeys{0};
        SortInParts(
            entries, round(at), round(at + 1), threads,
            [&](size_t begin, size_t end) {
                const QCollator collator = FileManagerCollator();
                std::vector<QCollatorSortKey>& own = keys[nextKeys.fetch_add(1)];
                own.reserve(end - begin);
                for (size_t i = begin; i < end; ++i)
                    own.push_back(collator.sortKey(DecodedName(View(m_names[i]))));
                for (size_t i = begin; i < end; ++i)
                    entries[i] = {&own[i - begin], i};
                return byKey;
            },
            [&] { return byKey; });
    }
    // The rounds' keys are gone: the names themselves are compared.
    MergeRuns(entries, rounds, threads, round, [this, tie] {
        return [this, tie, collator = FileManagerCollator(), first = QString(),
                second = QString()](const Entry& a, const Entry& b) mutable {
            DecodeInto(View(m_names[a.index]), first);
            DecodeInto(View(m_names[b.index]), second);
            const int collated = collator.compare(first, second);
            return collated != 0 ? collated < 0 : tie(a.index, b.index);
        };
    });
#endif
    std::vector<Name> sorted;
    sorted.reserve(count);
    for (const Entry& entry : entries)
        sorted.push_back(m_names[entry.index]);
    m_names = std::move(sorted);
}
