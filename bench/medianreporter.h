/*
 * Prints runs as the console reporter does and files their times and counters in public maps
 * sharing one key, for lookup once the benchmarks have run.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps the median of every benchmark, in seconds, and its memory counter.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Medians where there are repetitions, else the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Mean, stddev and other aggregates stop here.
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            // The slash stays without arguments: BM_TreeSyscallFloor/ beside BM_Scan/1024.
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            // A median replaces what is stored, a single run does not, so the first repetition
            // stands until the median comes.
            if (!median && seconds.count(key))
                continue;
            // The multiplier is units per second: 5 ms / 1000 gives 0.005.
            seconds[key] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto counter = run.counters.find("peak_rss_mib");
                counter != run.counters.end())
                mebibytes[key] = counter->second.value;
            for (const auto& [name, counter] : run.counters)
                counters[key][name] = counter.value;
        }
    }

    std::map<std::string, double> seconds;
    std::map<std::string, double> mebibytes;
    // Each benchmark's counters by name: medians where there are repetitions.
    std::map<std::string, std::map<std::string, double>> counters;

    // Gives -1 for an unknown key or counter; find, unlike [], adds no entry.
    double Counter(const std::string& key, const std::string& name) const
    {
        const auto benchmark = counters.find(key);
        if (benchmark == counters.end())
            return -1;
        const auto counter = benchmark->second.find(name);
        return counter == benchmark->second.end() ? -1 : counter->second;
    }
};
