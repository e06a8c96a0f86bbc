// Whole processes, from exec until they quit after their first paint:
// Orvanel's start-up beside a minimal Qt program's, and their peak memory.
#include "fixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

// A whole process, from exec until it exits after its first paint; returns
// the seconds taken and, through `peakKiB`, its peak resident memory.
double RunProcess(const char* program, const QString& scanFolder, long& peakKiB)
{
    static QTemporaryDir emptyFolder;
    const QString peakFile = QDir(emptyFolder.path()).filePath(u"peak"_s);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*variable, "ORVANEL_BENCH_SCAN=", 19) != 0)
            environment.emplace_back(*variable);
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("ORVANEL_BENCH_PEAK_FILE=" + QFile::encodeName(peakFile).toStdString());
    if (!scanFolder.isEmpty())
        environment.push_back("ORVANEL_BENCH_SCAN=" + QFile::encodeName(scanFolder).toStdString());
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions,
                                         QFile::encodeName(emptyFolder.path()).constData());
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, argv, envp.data()) != 0)
        qFatal("cannot start %s", program);
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = SecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s did not exit cleanly", program);
    QFile peak(peakFile);
    if (!peak.open(QIODevice::ReadOnly))
        qFatal("%s did not tell its peak memory", program);
    peakKiB = peak.readAll().toLong();
    return seconds;
}

const char* ProgramOf(benchmark::State& state)
{
    return state.range(0) == 0 ? ORVANEL_BENCH_APP : ORVANEL_BENCH_MINIMAL;
}

// Orvanel's start-up and the minimal program's, in turns, each pair in the
// other order than the last: both see the machine as it is at that time,
// and a repetition's ratio is of its own runs. The time is Orvanel's.
void BM_Startup(benchmark::State& state)
{
    long peak = 0;
    long minimalPeak = 0;
    double orvanel = 0;
    double minimal = 0;
    bool orvanelFirst = true;
    for (auto _ : state) {
        double orvanelRun = 0;
        if (orvanelFirst)
            orvanelRun = RunProcess(ORVANEL_BENCH_APP, {}, peak);
        minimal += RunProcess(ORVANEL_BENCH_MINIMAL, {}, minimalPeak);
        if (!orvanelFirst)
            orvanelRun = RunProcess(ORVANEL_BENCH_APP, {}, peak);
        orvanelFirst = !orvanelFirst;
        orvanel += orvanelRun;
        state.SetIterationTime(orvanelRun);
    }
    state.counters["minimal_ms"] = minimal * 1000 / double(state.iterations());
    state.counters["ratio"] = orvanel / minimal;
    state.counters["peak_rss_mib"] = double(peak) / 1024.0;
}

void BM_PeakMemory(benchmark::State& state)
{
    const QString folder = state.range(0) == 0 ? FolderOf(largest).Path() : QString();
    long peak = 0;
    for (auto _ : state)
        state.SetIterationTime(RunProcess(ProgramOf(state), folder, peak));
    state.counters["peak_rss_mib"] = double(peak) / 1024.0;
}

// A folder of a million entries of which three match: what the listing
// keeps, and how long it takes, where nearly nothing is listed.
class SparseFolder
{
public:
    SparseFolder()
    {
        const QByteArray root = QFile::encodeName(m_dir.path()) + '/';
        for (int i = 0; i < sparseEntries + 3; ++i) {
            const QByteArray name = i < sparseEntries ? "other_" + QByteArray::number(i) + ".dat"
                                                      : "match_" + QByteArray::number(i) + ".3dz";
            const int fd = ::open(QByteArray(root + name).constData(), O_WRONLY | O_CREAT, 0644);
            if (fd == -1)
                qFatal("cannot write the sparse benchmark folder");
            ::close(fd);
        }
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A whole process that opens the million-entry folder, scans its three
// files and paints once.
void BM_SparseListing(benchmark::State& state)
{
    static const SparseFolder folder;
    long peak = 0;
    for (auto _ : state)
        state.SetIterationTime(RunProcess(ORVANEL_BENCH_APP, folder.Path(), peak));
    state.counters["peak_rss_mib"] = double(peak) / 1024.0;
}

} // namespace

BENCHMARK(BM_Startup)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SparseListing)->UseManualTime()->Iterations(1);
