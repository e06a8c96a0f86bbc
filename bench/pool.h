#pragma once

#include "floor.h"

#include <string>
#include <vector>

// The least a pool of `threads` threads needs to read the folders' files:
// each folder listed and sorted as the floor does it, one after the other
// while the threads read, and each file read by whichever thread is free
// with the program's calls (open relative to the folder, fstat, pread of
// 14 bytes, close). The limit for orvanel-list with as many jobs.
std::vector<FloorRow> PoolScan(const std::vector<std::string>& folders, int threads);

// The folders that BM_List lists: the folder of `count` files, or for 0
// the tree's.
std::vector<std::string> PoolFolders(int count);
