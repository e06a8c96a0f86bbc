/*
 * Lists a folder's .3dz files and reads up to 14 bytes of each with plain system calls, as the
 * yardstick for the program's own scan. ListSorted gives the rows in order with empty texts, and
 * Scan fills them one by one, its template argument choosing the checks made around each read. A
 * folder that cannot be opened gives no rows; a file that cannot be read keeps its row with an
 * empty text, so a row count vouches for the listing and not for the reads.
 */
#include "floor.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t CharOf(unsigned char byte)
{
    // The table covers 0x80 to 0x9F, entries 0 to 31; other bytes keep their value as the code
    // unit.
    return byte >= 0x80 && byte <= 0x9F ? high[byte - 0x80] : char16_t(byte);
}

bool Is3dz(const char* name, std::size_t length)
{
    // The length is tested first, since name + length - 4 would point before a shorter name.
    return length >= 4 && strcasecmp(name + length - 4, ".3dz") == 0;
}

} // namespace

namespace {

std::vector<FloorRow> ListSorted(const std::string& folder)
{
    std::vector<FloorRow> rows;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return rows;
    while (const dirent* entry = readdir(dir)) {
        // d_type describes the entry itself, so a symbolic link is left out even when it leads to
        // a regular file.
        if (entry->d_name[0] == '.' || entry->d_type != DT_REG)
            continue;
        const std::size_t length = std::strlen(entry->d_name);
        if (Is3dz(entry->d_name, length))
            rows.push_back({std::string(entry->d_name, length), {}});
    }
    closedir(dir);
    // The order the program's rules ask for, made the cheapest way there is:
    // one collation key a name, numeric and without regard to case.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(collator.sortKey(QString::fromUtf8(rows[i].name)), i);
    // Names that collate equal, such as a.3dz and A.3dz, fall back to byte order, A first, so the
    // result does not depend on the order readdir gives.
    std::sort(keys.begin(), keys.end(), [&rows](const auto& a, const auto& b) {
        const int collated = a.first.compare(b.first);
        return collated != 0 ? collated < 0 : rows[a.second].name < rows[b.second].name;
    });
    std::vector<FloorRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(rows[key.second]));
    return sorted;
}

void AppendText(FloorRow& row, const unsigned char* field, ssize_t got)
{
    // A got of -1 or 0 adds nothing. Bytes below 32 are dropped without a substitute, so the text
    // can be shorter than the read.
    for (ssize_t i = 0; i < got; ++i)
        if (field[i] >= 32)
            row.text += CharOf(field[i]);
}

enum class Calls { Plain, Program, ProgramWithPreCheck };

template <Calls calls> std::vector<FloorRow> Scan(const std::string& folder)
{
    constexpr bool checkType = calls != Calls::Plain;
    std::vector<FloorRow> rows = ListSorted(folder);
    std::string path = folder + '/';
    const std::size_t base = path.size();
    const int dirFd =
        calls == Calls::ProgramWithPreCheck ? open(folder.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    for (FloorRow& row : rows) {
        if (calls == Calls::ProgramWithPreCheck) {
            // The entry's type, looked up relative to the folder, before the open.
            struct stat entry
            {
            };
            if (fstatat(dirFd, row.name.c_str(), &entry, 0) != 0 || !S_ISREG(entry.st_mode))
                continue;
        }
        // Cuts the path back to the folder and its slash, reusing one string for all files.
        path.resize(base);
        path += row.name;
        // O_NONBLOCK keeps the open from waiting for a writer on a pipe, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        const int fd = checkType ? open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                                 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd == -1)
            continue;
        if (checkType) {
            struct stat status
            {
            };
            // fstat looks at the file actually opened, whatever the name refers to by now.
            if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
                close(fd);
                continue;
            }
        }
        unsigned char field[14];
        const ssize_t got = pread(fd, field, sizeof field, 2);
        close(fd);
        AppendText(row, field, got);
    }
    if (dirFd != -1)
        close(dirFd);
    return rows;
}

} // namespace

std::vector<FloorRow> FloorListing(const std::string& folder)
{
    return ListSorted(folder);
}

void AppendFloorText(FloorRow& row, const unsigned char* field, long got)
{
    AppendText(row, field, got);
}

std::vector<FloorRow> FloorScan(const std::string& folder)
{
    return Scan<Calls::Plain>(folder);
}

std::vector<FloorRow> SyscallFloorScan(const std::string& folder)
{
    return Scan<Calls::Program>(folder);
}

std::vector<FloorRow> PreCheckedSyscallFloorScan(const std::string& folder)
{
    return Scan<Calls::ProgramWithPreCheck>(folder);
}
