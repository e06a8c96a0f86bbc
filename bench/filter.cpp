// The window's search filter and its restore, on tables of 4,096 and 32,766
// rows.
#include "fixtures.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Search(benchmark::State& state, const QString& text)
{
    Form1& form = WindowOf(int(state.range(0)));
    for (auto _ : state) {
        // Putting the whole table back is kept off the clock, so the figure holds the search and
        // its settling alone.
        state.PauseTiming();
        Restore(form);
        state.ResumeTiming();
        Search(form, text);
    }
    // The window is cached by size and shared, so it is handed back unfiltered.
    Restore(form);
}

void BM_Restore(benchmark::State& state)
{
    Form1& form = WindowOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Each restore needs a filter to undo, applied here untimed.
        Search(form, keepsOneIn100);
        state.ResumeTiming();
        Restore(form);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Search, one_in_100, keepsOneIn100)->Arg(4096)->Arg(largest);
BENCHMARK_CAPTURE(BM_Search, every_other, keepsEveryOther)->Arg(4096)->Arg(largest);
BENCHMARK(BM_Restore)->Arg(4096)->Arg(largest);
