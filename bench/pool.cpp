#include "pool.h"

#include "fixtures.h"
#include "lister.h"
#include "listerrun.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// One folder listed: its files in order, each read into its own row.
struct PoolFolder
{
    int descriptor = -1;
    std::vector<FloorRow> rows;
    std::atomic<size_t> next{0};
};

class Pool
{
public:
    // Hands the threads a folder, after those handed in before.
    void Add(PoolFolder& folder)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_folders.push_back(&folder);
        }
        m_work.notify_all();
    }
    void Finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_work.notify_all();
    }

    void Work()
    {
        for (;;) {
            PoolFolder* folder = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return m_finished || !m_folders.empty(); });
                if (m_folders.empty())
                    return;
                folder = m_folders.front();
            }
            for (size_t i; (i = folder->next.fetch_add(1)) < folder->rows.size();)
                Read(folder->descriptor, folder->rows[i]);
            const std::lock_guard lock(m_mutex);
            if (!m_folders.empty() && m_folders.front() == folder)
                m_folders.pop_front();
        }
    }

private:
    static void Read(int descriptor, FloorRow& row)
    {
        const int fd =
            openat(descriptor, row.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd == -1)
            return;
        struct stat status
        {
        };
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            unsigned char field[14];
            const ssize_t got = pread(fd, field, sizeof field, 2);
            AppendFloorText(row, field, got);
        }
        close(fd);
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<PoolFolder*> m_folders;
    bool m_finished = false;
};

} // namespace

std::vector<FloorRow> PoolScan(const std::vector<std::string>& folders, int threads)
{
    Pool pool;
    std::vector<std::thread> workers;
    // A deque keeps each folder where it is while more are added.
    std::deque<PoolFolder> listed;
    for (const std::string& folder : folders) {
        PoolFolder& next = listed.emplace_back();
        next.descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        next.rows = FloorListing(folder);
        // As many threads as there are files to read, up to `threads`.
        while (workers.size() < std::min(size_t(threads), next.rows.size()))
            workers.emplace_back([&pool] { pool.Work(); });
        pool.Add(next);
    }
    pool.Finish();
    for (std::thread& worker : workers)
        worker.join();
    std::vector<FloorRow> rows;
    for (PoolFolder& folder : listed) {
        if (folder.descriptor != -1)
            close(folder.descriptor);
        std::move(folder.rows.begin(), folder.rows.end(), std::back_inserter(rows));
    }
    return rows;
}

std::vector<std::string> PoolFolders(int count)
{
    std::vector<std::string> native;
    const QStringList paths =
        count == 0 ? TheTree().Folders() : QStringList{FolderOf(count).Path()};
    for (const QString& path : paths)
        native.push_back(QFile::encodeName(path).toStdString());
    return native;
}

namespace {

// The calling thread, and the threads it makes, held to the first `cores`
// of the cores this process may use (all of them for 0) while it lives.
class Pinned
{
public:
    explicit Pinned(int cores)
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        m_available = CPU_COUNT(&m_before);
        if (cores <= 0 || cores > m_available) {
            m_cores = cores <= 0 ? m_available : 0;
            return;
        }
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof some, &some) == 0) {
            m_cores = cores;
            m_pinned = true;
        }
    }
    ~Pinned()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    Q_DISABLE_COPY_MOVE(Pinned)

    // The cores the threads run on; 0 when there are not as many.
    int Cores() const { return m_cores; }
    int Available() const { return m_available; }

private:
    cpu_set_t m_before;
    int m_available = 0;
    int m_cores = 0;
    bool m_pinned = false;
};

// orvanel-list with the default jobs and the C pool of as many threads, in
// turns, each pair in the other order than the last, on the folder of
// range(0) files or (0) the tree, held to range(1) cores (0: all this
// process may use). Both see the machine as it is at that moment; the time
// is the lister's, the ratio each repetition's own.
void BM_ListBesidePool(benchmark::State& state)
{
    const bool tree = state.range(0) == 0;
    const QString path = tree ? TheTree().Path() : FolderOf(int(state.range(0))).Path();
    const std::vector<std::string> paths = PoolFolders(int(state.range(0)));
    const size_t expected = tree ? 100000 : size_t(state.range(0));
    const int jobs = Lister::Options::defaultJobs;
    const Pinned pinned(int(state.range(1)));
    if (pinned.Cores() == 0) {
        state.SkipWithError(
            ("this process may use only " + std::to_string(pinned.Available()) + " cores").c_str());
        for (auto _ : state) {
        }
        return;
    }
    ListerRun lister(tree, jobs);
    double list = 0;
    double pool = 0;
    bool listFirst = true;
    for (auto _ : state) {
        double listed = 0;
        for (int step = 0; step < 2; ++step) {
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            if ((step == 0) == listFirst) {
                if (!lister.List(path) || size_t(lister.Lines()) != expected + 1)
                    state.SkipWithError("the lister failed");
                listed = SecondsSince(start);
            } else {
                auto rows = PoolScan(paths, jobs);
                pool += SecondsSince(start);
                if (rows.size() != expected)
                    state.SkipWithError("the pool listed the wrong files");
                benchmark::DoNotOptimize(rows);
            }
        }
        listFirst = !listFirst;
        list += listed;
        state.SetIterationTime(listed);
    }
    state.counters["ratio"] = list / pool;
    state.counters["pool_ms"] = pool * 1000 / double(state.iterations());
    state.counters["cores"] = pinned.Cores();
}

} // namespace

BENCHMARK(BM_ListBesidePool)
    ->ArgsProduct({{largest, 0}, {2, 4, 0}})
    ->UseManualTime()
    ->Iterations(4);
