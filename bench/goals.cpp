/*
 * Turns the medians of a run into printed ratios, then into a closing table of goals.
 * PrintFiguresAndGoals looks the figures up by benchmark name and arguments, so renaming a
 * benchmark or changing its arguments makes its figure count as missing. Ratios are printed as
 * they are found, while the goals are collected and judged together by PrintGoals at the end. A
 * negative value stands for a figure that was not measured, which lets a run of a few benchmarks
 * still be reported.
 */
#include "goals.h"

#include "fixtures.h"
#include "lister.h"
#include "medianreporter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Prints the ratio of two medians (or of one to a sum) and returns it; -1
// when a figure is missing.
double PrintRatio(const MedianReporter& medians, const std::string& label, const std::string& top,
                  const std::vector<std::string>& bottom)
{
    const auto find = [&](const std::string& key) {
        const auto it = medians.seconds.find(key);
        // A measured time is not negative, so -1 can mark an absent key.
        return it == medians.seconds.end() ? -1.0 : it->second;
    };
    const double numerator = find(top);
    double denominator = 0;
    for (const std::string& key : bottom) {
        const double value = find(key);
        // One missing part gives up the whole ratio, since a sum without it would make the ratio
        // too large.
        if (value < 0)
            return -1;
        denominator += value;
    }
    // Also keeps a zero sum from being divided by. Nothing is printed in this case, so the label
    // does not appear without a figure.
    if (numerator < 0 || denominator <= 0)
        return -1;
    std::printf("%s: %.2f\n", label.c_str(), numerator / denominator);
    return numerator / denominator;
}

// The goals, each a figure of this run against its limit.
struct Goal
{
    std::string what;
    // Any negative value reads as not measured.
    double value = -1;
    double limit = 0;
};

void PrintGoals(const std::vector<Goal>& goals)
{
    std::printf("\ngoals of this run:\n");
    int missed = 0;
    int unmeasured = 0;
    for (const Goal& goal : goals) {
        // The negative case is tested first, or a missing figure of -1 would lie under its limit
        // and read as met. A value equal to the limit is met.
        const char* verdict = goal.value < 0             ? "not measured"
                              : goal.value <= goal.limit ? "met"
                                                         : "MISSED";
        // Each comparison adds 0 or 1. A missing figure is not also counted as missed, since the
        // limits are positive.
        missed += goal.value > goal.limit;
        unmeasured += goal.value < 0;
        std::printf("  %-46s %6.2f <= %5.2f  %s\n", goal.what.c_str(), goal.value, goal.limit,
                    verdict);
    }
    if (missed > 0)
        std::printf("%d goals missed\n", missed);
    if (unmeasured > 0)
        std::printf("%d goals not measured\n", unmeasured);
    // A goal that was not measured holds this line back just as a missed one does.
    if (missed == 0 && unmeasured == 0)
        std::printf("every goal met\n");
}

} // namespace

void PrintFiguresAndGoals(const MedianReporter& medians)
{
    std::printf("\n");
    std::vector<Goal> goals;
    for (const int n : {1024, 4096, largest}) {
        const std::string size = std::to_string(n);
        // The median of the repetitions' own ratios, then the medians.
        const std::string scan = "BM_Scan/" + size;
        const double ratio = medians.Counter(scan, "ratio");
        // Added before the ratio is tested, so that a scan that was not run still shows in the
        // table. The limit is looser for the small folder: 1.20 is met at 1,024 files and missed
        // at 4,096.
        goals.push_back(
            {"scan/syscall floor + stock paint at " + size, ratio, n == 1024 ? 1.25 : 1.10});
        // The median of ratios need not equal the ratio of the medians, so both are shown.
        // seconds.at() throws on an absent key: a benchmark with this counter must have its time
        // recorded too.
        if (ratio > 0)
            std::printf("scan/syscall floor + stock paint at %s: %.2f (medians %.2f, %.2f and "
                        "%.2f ms)\n",
                        size.c_str(), ratio, medians.seconds.at(scan) * 1000,
                        medians.Counter(scan, "floor_ms"), medians.Counter(scan, "paint_ms"));
        PrintRatio(medians, "scan/syscall floor at " + size, scan, {"BM_SyscallFloor/" + size});
        PrintRatio(medians, "scan/floor at " + size, scan, {"BM_Floor/" + size});
    }
    const std::string big = std::to_string(largest);
    // The job count is the last part of the BM_List names looked up below, so the keys follow the
    // default when it changes.
    const std::string jobs = std::to_string(Lister::Options::defaultJobs);
    // The single-job ratios are printed for comparison and carry no goal.
    PrintRatio(medians, "orvanel-list --jobs 1/syscall floor at " + big, "BM_List/" + big + "/1",
               {"BM_SyscallFloor/" + big});
    PrintRatio(medians, "orvanel-list -r --jobs 1/syscall floor, 100 folders of 1000",
               "BM_List/0/1", {"BM_TreeSyscallFloor/"});
    // PrintRatio prints its line while the goal is being built, so the figure comes out ahead of
    // the table. A limit under 1 asks the lister to beat the serial floor: 70 ms at most for each
    // 100 ms.
    goals.push_back({"orvanel-list/syscall floor at " + big,
                     PrintRatio(medians, "orvanel-list --jobs " + jobs + "/syscall floor at " + big,
                                "BM_List/" + big + "/" + jobs, {"BM_SyscallFloor/" + big}),
                     0.70});
    goals.push_back(
        {"orvanel-list -r/syscall floor, 100 x 1000",
         PrintRatio(medians,
                    "orvanel-list -r --jobs " + jobs + "/syscall floor, 100 folders of 1000",
                    "BM_List/0/" + jobs, {"BM_TreeSyscallFloor/"}),
         0.70});
    // A first argument of -1 selects the tree of many tiny folders, as 0 does the 100 x 1000 one.
    // The limit of 1.0 only asks that the default job count be no slower than one job there.
    goals.push_back(
        {"orvanel-list -r --jobs " + jobs + "/--jobs 1, 3000 x 2",
         PrintRatio(medians,
                    "orvanel-list -r --jobs " + jobs + "/--jobs 1, 3000 folders of 2 files",
                    "BM_List/-1/" + jobs, {"BM_List/-1/1"}),
         1.0});
    // Against the C pool of as many threads, run in turns with it, held to
    // 2 and 4 cores and on all this process may use: the medians of the
    // repetitions' own ratios.
    for (const std::string& files : {big, std::string("0")})
        for (const int cores : {2, 4, 0}) {
            // Files "0" is the tree and cores 0 is no fixed number, so the keys run from the big
            // folder on 2 cores to BM_ListBesidePool/0/0.
            const std::string key = "BM_ListBesidePool/" + files + "/" + std::to_string(cores);
            const double ratio = medians.Counter(key, "ratio");
            const int ran = int(medians.Counter(key, "cores"));
            // Prefers the count the benchmark reported, then the one asked for. With cores 0, a
            // run on 16 reads "on 16 cores", and one without a report "on all cores".
            const std::string on = ran > 0     ? std::to_string(ran)
                                   : cores > 0 ? std::to_string(cores)
                                               : "all";
            const std::string what = (files == "0" ? "orvanel-list -r/C pool, 100 x 1000"
                                                   : "orvanel-list/C pool at " + big) +
                                     " on " + on + " cores";
            if (ratio > 0)
                std::printf("%s: %.2f (medians %.1f and %.1f ms)\n", what.c_str(), ratio,
                            medians.seconds.at(key) * 1000, medians.Counter(key, "pool_ms"));
            goals.push_back({what, ratio, 1.30});
        }
    // Cold: the medians of the repetitions' own ratios.
    const auto cold = [&](const std::string& key, const std::string& counter,
                          const std::string& what, double limit) {
        // BM_Cold reports the serial loop's time as its own, so the seconds printed are the
        // loop's, even beside a ratio to the C pool.
        const double ratio = medians.Counter(key, counter);
        if (ratio > 0)
            std::printf("%s: %.2f (serial loop %.2f s)\n", what.c_str(), ratio,
                        medians.seconds.at(key));
        else
            std::printf("%s: not measured (scripts/bench --cold, as root)\n", what.c_str());
        goals.push_back({what, ratio, limit});
    };
    // At 0.20, a loop of 5 s allows the lister 1 s.
    cold("BM_Cold/" + big, "list_ratio", "cold orvanel-list/serial loop at " + big, 0.20);
    cold("BM_Cold/0", "list_ratio", "cold orvanel-list -r/serial loop, 100 x 1000", 0.20);
    cold("BM_Cold/" + big, "list_pool_ratio", "cold orvanel-list/C pool at " + big, 1.15);
    cold("BM_Cold/0", "list_pool_ratio", "cold orvanel-list -r/C pool, 100 x 1000", 1.15);
    // BM_Cold sets scan_ratio for the folder alone, since the window does not scan the tree, so
    // there is no second line here.
    cold("BM_Cold/" + big, "scan_ratio", "cold scan/serial loop at " + big, 0.35);
    // The price of the extra call for each file, without a goal: 1.05 would mean 5 % more time.
    PrintRatio(medians, "type check before the open/syscall floor at " + big,
               "BM_PreCheckedSyscallFloor/" + big, {"BM_SyscallFloor/" + big});
    // The two growths are printed together so that the scan's can be read against the floor's over
    // the same sizes.
    PrintRatio(medians, "scan growth " + big + "/4096", "BM_Scan/" + big, {"BM_Scan/4096"});
    PrintRatio(medians, "floor growth " + big + "/4096", "BM_Floor/" + big, {"BM_Floor/4096"});
    // The search's only goal: time linear in the rows (32766/4096 = 8).
    // 32,766 rows are 8 times 4,096: a growth of 8 or less is linear.
    for (const std::string filter : {"one_in_100", "every_other"})
        goals.push_back(
            {"search " + filter + " growth " + big + "/4096",
             PrintRatio(medians, "search " + filter + " growth " + big + "/4096",
                        "BM_Search/" + filter + "/" + big, {"BM_Search/" + filter + "/4096"}),
             8.0});
    PrintRatio(medians, "restore growth " + big + "/4096", "BM_Restore/" + big,
               {"BM_Restore/4096"});
    PrintRatio(medians, "scrolled filtered paint/unfiltered paint at " + big,
               "BM_Paint/" + big + "/1", {"BM_Paint/" + big + "/0"});
    // The median of the repetitions' own ratios, and the two medians.
    const double startup = medians.Counter("BM_Startup/", "ratio");
    goals.push_back({"start-up/minimal", startup, 1.35});
    if (const double ratio = startup; ratio > 0)
        std::printf("start-up/minimal: %.2f (medians %.1f and %.1f ms)\n", ratio,
                    medians.seconds.at("BM_Startup/") * 1000,
                    medians.Counter("BM_Startup/", "minimal_ms"));
    const auto orvanel = medians.mebibytes.find("BM_PeakMemory/0");
    const auto minimal = medians.mebibytes.find("BM_PeakMemory/1");
    // A difference can be negative in its own right, so a missing peak cannot be passed on as -1.
    // The goal is added only when both peaks are there; 70 MiB against 55 gives 15, within the
    // limit of 16.
    if (orvanel != medians.mebibytes.end() && minimal != medians.mebibytes.end()) {
        std::printf("peak memory after a %d-row scan: %.1f MiB\n", largest, orvanel->second);
        std::printf("peak memory of the minimal program: %.1f MiB\n", minimal->second);
        std::printf("peak memory - minimal (MiB): %.1f\n", orvanel->second - minimal->second);
        goals.push_back({"peak memory - minimal, MiB", orvanel->second - minimal->second, 16});
    }
    const auto sparse = medians.mebibytes.find("BM_SparseListing/");
    const auto sparseTime = medians.seconds.find("BM_SparseListing/");
    const auto fullTime = medians.seconds.find("BM_PeakMemory/0");
    // The line needs the sparse peak and both times; the full folder's peak alone may be missing
    // and then prints as 0.0.
    if (sparse != medians.mebibytes.end() && sparseTime != medians.seconds.end() &&
        fullTime != medians.seconds.end()) {
        std::printf("%d entries, 3 matching: %.2f s, peak memory %.1f MiB "
                    "(%d files: %.2f s, %.1f MiB)\n",
                    sparseEntries, sparseTime->second, sparse->second, largest, fullTime->second,
                    orvanel != medians.mebibytes.end() ? orvanel->second : 0.0);
    }
    const double perName = medians.Counter("BM_ListMemory/", "bytes_per_name");
    const double listPeak = medians.Counter("BM_ListMemory/", "peak_mib");
    if (perName > 0)
        std::printf("orvanel-list on 1,000,000 files: peak %.1f MiB, %.0f bytes a name above "
                    "its start of %.1f MiB, in %.2f s\n",
                    listPeak, perName, medians.Counter("BM_ListMemory/", "start_mib"),
                    medians.seconds.at("BM_ListMemory/"));
    // At the limit, a million names take 120,000,000 bytes, about 114 MiB, which leaves some 36
    // MiB of the 150 below for the lister's start.
    goals.push_back({"orvanel-list, bytes a name at 1,000,000", perName, 120});
    goals.push_back({"orvanel-list, peak MiB at 1,000,000", listPeak, 150});
    PrintGoals(goals);
}
