// Cold runs: each after the page cache was dropped, the serial loop of the
// program's calls beside orvanel-list and the window's scan.
#include "fixtures.h"
#include "floor.h"
#include "form1.h"
#include "grid.h"
#include "listerrun.h"
#include "pool.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPushButton>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Writes what is dirty and drops the page cache, dentries and inodes: the
// next read of any file goes to the disk. Needs root.
bool DropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool dropped = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return dropped;
}

// Cold: each run after the caches were dropped, in turns, in an order that
// changes each time: the serial loop of the program's calls, orvanel-list
// reading ahead, and (for the folder of range(0) files) the window's scan;
// range(0) 0 is the tree of 100 x 1000, which the window does not scan.
// The time is the serial loop's; the counters are each one's ratio to it.
void BM_Cold(benchmark::State& state)
{
    const bool tree = state.range(0) == 0;
    // Dropping the caches slows every program on the machine: only when asked.
    if (qEnvironmentVariableIntValue("ORVANEL_BENCH_COLD") != 1) {
        state.SkipWithError("not asked for (scripts/bench --cold)");
        for (auto _ : state) {
        }
        return;
    }
    if (::geteuid() != 0 || !DropCaches()) {
        state.SkipWithError("needs root to drop the page cache");
        for (auto _ : state) {
        }
        return;
    }
    const int count = tree ? 100000 : int(state.range(0));
    const QString path = tree ? TheTree().Path() : FolderOf(count).Path();
    const std::string native = QFile::encodeName(path).toStdString();
    Form1* form = tree ? nullptr : &WindowOf(count);
    ListerRun lister(tree);
    // The serial loop, the lister, the C pool, and the window's scan.
    const int kinds = tree ? 3 : 4;
    const std::vector<std::string> poolFolders = PoolFolders(tree ? 0 : count);
    double loop = 0;
    double list = 0;
    double pool = 0;
    double scan = 0;
    int turn = 0;
    for (auto _ : state) {
        double looped = 0;
        for (int step = 0; step < kinds; ++step) {
            const int kind = (turn + step) % kinds;
            if (kind == 3) {
                form->G()->SetRows(1);
                Settle(*form);
            }
            if (!DropCaches())
                state.SkipWithError("the page cache could not be dropped");
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            if (kind == 0) {
                const size_t rows = tree ? TreeFloor() : SyscallFloorScan(native).size();
                looped = SecondsSince(start);
                if (rows != size_t(count))
                    state.SkipWithError("the serial loop listed the wrong files");
            } else if (kind == 1) {
                if (!lister.List(path) || lister.Lines() != count + 1)
                    state.SkipWithError("the lister failed");
                list += SecondsSince(start);
            } else if (kind == 2) {
                if (PoolScan(poolFolders, Lister::Options::defaultJobs).size() != size_t(count))
                    state.SkipWithError("the pool listed the wrong files");
                pool += SecondsSince(start);
            } else {
                form->Command3()->click();
                Settle(*form);
                scan += SecondsSince(start);
                if (form->G()->Rows() != count + 1)
                    state.SkipWithError("the scan listed the wrong files");
            }
        }
        turn = (turn + 1) % kinds;
        loop += looped;
        state.SetIterationTime(looped);
    }
    state.counters["list_ratio"] = list / loop;
    state.counters["list_pool_ratio"] = list / pool;
    if (!tree)
        state.counters["scan_ratio"] = scan / loop;
}

} // namespace

// Cold runs take seconds each: three repetitions of one.
BENCHMARK(BM_Cold)->Arg(largest)->Arg(0)->UseManualTime()->Iterations(1)->Repetitions(3);
