#pragma once

#include <string>
#include <vector>

// The least the job needs: list a folder, keep the names that end in ".3dz"
// in any case, sort them in the file manager's order (one collation key a
// name, the only Qt here), and read the 14 header bytes of each with open /
// pread / close into the same texts.
struct FloorRow
{
    std::string name;
    std::u16string text;
};

std::vector<FloorRow> FloorScan(const std::string& folder);

// The same listing and sort, then exactly the calls the program makes for
// each file: open by full path, fstat on the descriptor, pread of 14 bytes,
// close. The limit for a scan under the program's rules.
std::vector<FloorRow> SyscallFloorScan(const std::string& folder);

// The syscall floor with one more call per file before the open: the entry's
// type looked up relative to a descriptor of the folder, so that a device or
// pipe swapped in would not even be opened. What that check would cost.
std::vector<FloorRow> PreCheckedSyscallFloorScan(const std::string& folder);

// The floor's listing alone: the folder's .3dz names in the file manager's
// order, their texts still empty; and a text made of the bytes read.
std::vector<FloorRow> FloorListing(const std::string& folder);
void AppendFloorText(FloorRow& row, const unsigned char* field, long got);
