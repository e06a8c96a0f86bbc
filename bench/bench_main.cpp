// Orvanel beside the floor of what the machine can do: scan, filter, paint,
// start-up and memory, on folders of up to 32,766 .3dz files. The ratios the
// project holds itself to are printed after Google Benchmark's own table.
// Each family of benchmarks is a file of its own; fixtures.h holds what they
// share, goals.cpp the goals.
#include "fixtures.h"
#include "goals.h"
#include "medianreporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    PrintFiguresAndGoals(medians);
    benchmark::Shutdown();
    ReleaseFixtures();
    return 0;
}
