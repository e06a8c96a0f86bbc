// Whole processes, from exec until they quit after their first paint:
// Orvanel's start-up beside a minimal Qt program's, and their peak memory;
// and orvanel-list's peak memory on a folder of a million files.
#include "fixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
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

// A folder of `count` empty files, named by `name`, made when first asked
// for and removed with the object.
class EmptyFiles
{
public:
    template <typename Name> EmptyFiles(int count, const Name& name)
    {
        const QByteArray root = QFile::encodeName(m_dir.path()) + '/';
        for (int i = 0; i < count; ++i) {
            const int fd = ::open(QByteArray(root + name(i)).constData(), O_WRONLY | O_CREAT, 0644);
            if (fd == -1)
                qFatal("cannot write a benchmark folder of %d files", count);
            ::close(fd);
        }
    }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A folder of a million entries of which three match: what the listing
// keeps, and how long it takes, where nearly nothing is listed.
const EmptyFiles& SparseFolder()
{
    static const EmptyFiles folder(sparseEntries + 3, [](int i) -> QByteArray {
        return i < sparseEntries ? "other_" + QByteArray::number(i) + ".dat"
                                 : "match_" + QByteArray::number(i) + ".3dz";
    });
    return folder;
}

// A whole process that opens the million-entry folder, scans its three
// files and paints once.
void BM_SparseListing(benchmark::State& state)
{
    const EmptyFiles& folder = SparseFolder();
    long peak = 0;
    for (auto _ : state)
        state.SetIterationTime(RunProcess(ORVANEL_BENCH_APP, folder.Path(), peak));
    state.counters["peak_rss_mib"] = double(peak) / 1024.0;
}

// The folder of a million empty .3dz files.
constexpr int millionFiles = 1000000;
const EmptyFiles& MillionFiles()
{
    static const EmptyFiles folder(millionFiles, [](int i) -> QByteArray {
        return "model-" + QByteArray::number(i).rightJustified(7, '0') + ".3dz";
    });
    return folder;
}

// orvanel-list on `folder`, its output read from a pipe as a terminal's
// reader would; returns the seconds taken, and its peak resident memory and
// the lines it wrote through the others.
double RunLister(const QString& folder, long& peakKiB, qint64& lines)
{
    static QTemporaryDir scratch;
    const QByteArray peakFile = QFile::encodeName(QDir(scratch.path()).filePath(u"peak"_s));
    const QByteArray path = QFile::encodeName(folder);
    std::string helper = ORVANEL_BENCH_PEAK;
    std::string lister = ORVANEL_BENCH_LIST;
    char* argv[] = {helper.data(), const_cast<char*>(peakFile.constData()), lister.data(),
                    const_cast<char*>(path.constData()), nullptr};
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        qFatal("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawn(&child, helper.c_str(), &actions, nullptr, argv, environ) != 0)
        qFatal("cannot start %s", helper.c_str());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    lines = 0;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            qFatal("cannot read orvanel-list's output");
        lines += std::count(buffer, buffer + got, '\n');
    }
    ::close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = SecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("orvanel-list did not exit cleanly on %s", path.constData());
    QFile peak(QFile::decodeName(peakFile));
    if (!peak.open(QIODevice::ReadOnly))
        qFatal("orvanel-list's peak memory was not written");
    peakKiB = peak.readAll().trimmed().toLong();
    return seconds;
}

// orvanel-list's peak memory on one folder of a million files, above its
// peak on an empty folder: what each name costs. The time is the listing's.
void BM_ListMemory(benchmark::State& state)
{
    const EmptyFiles& folder = MillionFiles();
    static const QTemporaryDir empty;
    long peak = 0;
    long startPeak = 0;
    for (auto _ : state) {
        qint64 lines = 0;
        RunLister(empty.path(), startPeak, lines);
        if (lines != 1)
            state.SkipWithError("orvanel-list wrote lines for an empty folder");
        state.SetIterationTime(RunLister(folder.Path(), peak, lines));
        if (lines != millionFiles + 1)
            state.SkipWithError("orvanel-list listed the wrong files");
    }
    state.counters["peak_mib"] = double(peak) / 1024.0;
    state.counters["start_mib"] = double(startPeak) / 1024.0;
    state.counters["bytes_per_name"] = double(peak - startPeak) * 1024.0 / millionFiles;
}

} // namespace

BENCHMARK(BM_Startup)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SparseListing)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ListMemory)->UseManualTime()->Iterations(1)->Repetitions(3);
