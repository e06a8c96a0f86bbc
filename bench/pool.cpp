#include "pool.h"

#include "fixtures.h"
#include "lister.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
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

// The C pool of range(1) threads on what BM_List lists with as many jobs.
void BM_Pool(benchmark::State& state)
{
    const std::vector<std::string> paths = PoolFolders(int(state.range(0)));
    const size_t expected = state.range(0) == 0 ? 100000 : size_t(state.range(0));
    for (auto _ : state) {
        auto rows = PoolScan(paths, int(state.range(1)));
        if (rows.size() != expected)
            state.SkipWithError("the pool listed the wrong files");
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_Pool)->ArgsProduct({{largest, 0}, {Lister::Options::defaultJobs}});
