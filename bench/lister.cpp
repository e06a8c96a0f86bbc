// orvanel-list on the folder of 32,766 files, on a tree of 100 folders of
// 1,000, and on 3,000 folders of 2, beside the serial loop of the same calls.
#include "fixtures.h"
#include "floor.h"
#include "listerrun.h"

#include <benchmark/benchmark.h>

#include <QFile>

ListerRun::ListerRun(bool recursive, int jobs)
{
    m_options.recursive = recursive;
    m_options.jobs = jobs;
    m_sinks.output = [this](const QByteArray& lines) { m_out += lines; };
    m_sinks.problem = [](const QString&) {};
}

bool ListerRun::List(const QString& path)
{
    m_out.clear();
    return Lister::List({QFile::encodeName(path)}, m_options, m_sinks);
}

namespace {

// Many small folders: what a reader pool sized for large ones must not slow.
constexpr int smallFolders = 3000;
const Tree& SmallFolders()
{
    static const Tree tree(smallFolders, 2);
    return tree;
}

// orvanel-list's work on a folder, or with -r on the tree (range(0) 0) or
// on 3,000 folders of 2 files (range(0) -1), its output kept in memory,
// with range(1) jobs.
void BM_List(benchmark::State& state)
{
    const bool small = state.range(0) == -1;
    const bool tree = state.range(0) == 0 || small;
    const QString path = small  ? SmallFolders().Path()
                         : tree ? TheTree().Path()
                                : FolderOf(int(state.range(0))).Path();
    ListerRun run(tree, int(state.range(1)));
    for (auto _ : state) {
        if (!run.List(path))
            state.SkipWithError("the lister failed");
        benchmark::DoNotOptimize(run.Output());
    }
    const qsizetype expected = (small ? 2 * smallFolders : tree ? 100000 : state.range(0)) + 1;
    if (run.Lines() != expected)
        state.SkipWithError("the lister listed the wrong files");
}

void BM_TreeSyscallFloor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeFloor());
}

} // namespace

BENCHMARK(BM_List)->ArgsProduct({{largest, 0, -1}, {1, Lister::Options::defaultJobs}});
BENCHMARK(BM_TreeSyscallFloor);
