// Runs a program and writes its peak resident memory, in KiB, to a file:
//   orvanel_bench_peak PEAK_FILE PROGRAM [ARGUMENTS...]
// A process started from the benchmark itself would report the benchmark's
// own peak: Linux keeps the peak of the memory a process had before its exec,
// and a spawned child starts in its parent's. Forked from this small
// program, the child starts in this one's, and the figure is its own.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PEAK_FILE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const pid_t child = fork();
    if (child == -1)
        return 3;
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 3;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(out) != 0)
        return 3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
