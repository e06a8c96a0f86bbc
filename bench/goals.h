#pragma once

class MedianReporter;

// Prints the figures of the run, the ratios of its medians, and then each
// goal the project holds itself to, with whether this run met it.
void PrintFiguresAndGoals(const MedianReporter& medians);
