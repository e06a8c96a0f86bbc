// One repaint of the table after a scan, filtered or not.
#include "fixtures.h"
#include "form1.h"
#include "grid.h"

#include <benchmark/benchmark.h>

#include <QScrollBar>

namespace {

// One repaint of the table; with range(1) set, after a filter that keeps 1
// row in 100, and scrolled to the middle each time.
void BM_Paint(benchmark::State& state)
{
    Form1& form = WindowOf(int(state.range(0)));
    const bool filtered = state.range(1) != 0;
    if (filtered)
        Search(form, keepsOneIn100);
    QScrollBar* scroll = form.G()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        scroll->setValue(scroll->maximum() / 2 + (step++ % 2));
        form.G()->viewport()->repaint();
    }
    if (filtered)
        Restore(form);
}

} // namespace

BENCHMARK(BM_Paint)->Args({4096, 0})->Args({largest, 0})->Args({largest, 1});
