#pragma once

class QWidget;

// Benchmark builds only: makes a program quit once its window has painted
// for the first time, so that start-up can be timed from outside. With
// ORVANEL_BENCH_SCAN set to a folder, Orvanel's window first opens that folder,
// scans it and paints the table, so that its peak memory can be measured.
namespace BenchHooks {

void QuitAfterFirstPaint(QWidget& window);

} // namespace BenchHooks
