// Orvanel beside the floor of what the machine can do: scan, filter, paint,
// start-up and memory, on folders of up to 32,766 .3dz files. The ratios the
// project holds itself to are printed after Google Benchmark's own table.
#include "dirlist.h"
#include "floor.h"
#include "form1.h"
#include "grid.h"
#include "lister.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

constexpr int largest = 32766;
const QString keepsOneIn100 = u"qq"_s;
const QString keepsEveryOther = u"ev"_s;

// A folder of `count` files of 64 random bytes whose header fields say which
// filters keep them, with extensions in mixed case and a few decoys that must
// not be listed.
class Folder
{
public:
    explicit Folder(int count) : m_count(count)
    {
        std::mt19937 random(20261220u + unsigned(count));
        const char* extensions[] = {".3dz", ".3DZ", ".3Dz"};
        for (int i = 0; i < count; ++i) {
            QByteArray bytes(64, Qt::Uninitialized);
            for (char& byte : bytes)
                byte = char(random() & 0xff);
            const QByteArray field = "N" + QByteArray::number(i).rightJustified(5, '0') +
                                     (i % 2 == 0 ? "EV" : "od") + (i % 100 == 0 ? "QQ" : "xx");
            bytes.replace(2, field.size(), field);
            Write(u"h%1%2"_s.arg(i, 5, 10, QChar(u'0')).arg(QLatin1StringView(extensions[i % 3])),
                  bytes);
        }
        Write(u"decoy.txt"_s, "not listed");
        Write(u"x.3dz.bak"_s, "not listed");
        Write(u".hidden.3dz"_s, "not listed");
        QDir(m_dir.path()).mkdir(u"folder.3dz"_s);
    }

    QString Path() const { return m_dir.path(); }
    int Count() const { return m_count; }

private:
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(m_dir.path()).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark folder");
    }

    QTemporaryDir m_dir;
    int m_count;
};

// A folder of a million entries of which three match: what the listing
// keeps, and how long it takes, where nearly nothing is listed.
constexpr int sparseEntries = 1000000;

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

// A tree of `folders` folders of `files` files each, for orvanel-list -r.
class Tree
{
public:
    Tree(int folders, int files)
    {
        for (int folder = 0; folder < folders; ++folder) {
            const QString path = m_dir.filePath(u"f%1"_s.arg(folder, 4, 10, QChar(u'0')));
            QDir().mkpath(path);
            for (int file = 0; file < files; ++file) {
                QFile out(QDir(path).filePath(u"m%1.3dz"_s.arg(file, 4, 10, QChar(u'0'))));
                if (!out.open(QIODevice::WriteOnly) || out.write("xxTPC-TREE-FILE", 15) != 15)
                    qFatal("cannot write the benchmark tree");
            }
        }
    }
    QString Path() const { return m_dir.path(); }
    QStringList Folders() const
    {
        QStringList folders;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << QDir(m_dir.path()).filePath(name);
        return folders;
    }

private:
    QTemporaryDir m_dir;
};

const Tree& TheTree()
{
    static const Tree tree(100, 1000);
    return tree;
}

// Many small folders: what a reader pool sized for large ones must not slow.
constexpr int smallFolders = 3000;
const Tree& SmallFolders()
{
    static const Tree tree(smallFolders, 2);
    return tree;
}

// Built once and kept for the whole run; main() lets them go before the
// application object.
std::map<int, std::unique_ptr<Folder>> folders;
std::map<int, std::unique_ptr<Form1>> windows;

Folder& FolderOf(int count)
{
    auto& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<Folder>(count);
        FloorScan(QFile::encodeName(folder->Path()).toStdString()); // warm the page cache
    }
    return *folder;
}

// Counts the paints of a window's widgets, and of one of them.
class PaintCount final : public QObject
{
public:
    PaintCount(QWidget& window, QWidget& widget) : m_window(window), m_widget(widget)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    int Paints() const { return m_paints; }
    int WidgetPaints() const { return m_widgetPaints; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == &m_window)
                ++m_paints;
            if (widget == &m_widget)
                ++m_widgetPaints;
        }
        return false;
    }

private:
    QWidget& m_window;
    QWidget& m_widget;
    int m_paints = 0;
    int m_widgetPaints = 0;
};

// Lets the window handle what is queued, round after round, until a round
// paints nothing more: what the user sees is then final. Paints the table's
// viewport if nothing did. A timed step so ends with the window as the user
// sees it, the table painted once.
void Settle(QWidget& window, QWidget& table)
{
    const PaintCount all(window, table);
    for (int round = 0; round < 10; ++round) {
        const int before = all.Paints();
        QCoreApplication::processEvents();
        if (all.Paints() == before)
            break;
    }
    if (all.WidgetPaints() == 0)
        table.repaint();
}

void Settle(Form1& form)
{
    Settle(form, *form.G()->viewport());
}

// A shown window per folder size, with the folder opened and scanned once.
Form1& WindowOf(int count)
{
    auto& form = windows[count];
    if (!form) {
        form = std::make_unique<Form1>();
        form->show();
        Q_EMIT form->Dir1()->openRequested(QFile::encodeName(FolderOf(count).Path()));
        form->Command3()->click();
        Settle(*form);
        if (form->G()->Rows() != count + 1)
            qFatal("the scan listed %d rows for %d files", form->G()->Rows() - 1, count);
    }
    return *form;
}

void Search(Form1& form, const QString& text)
{
    form.Text1()->setText(text);
    form.Command1()->click();
    Settle(form);
}

void Restore(Form1& form)
{
    form.Command2()->click();
    Settle(form);
}

double SecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

// A floor: `scan` run over the folder, which must list every file.
void BM_FloorOf(benchmark::State& state, std::vector<FloorRow> (*scan)(const std::string&))
{
    const std::string path = QFile::encodeName(FolderOf(int(state.range(0))).Path()).toStdString();
    for (auto _ : state) {
        auto rows = scan(path);
        if (rows.size() != size_t(state.range(0)))
            state.SkipWithError("the floor listed the wrong files");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_Floor(benchmark::State& state)
{
    BM_FloorOf(state, &FloorScan);
}

void BM_SyscallFloor(benchmark::State& state)
{
    BM_FloorOf(state, &SyscallFloorScan);
}

void BM_PreCheckedSyscallFloor(benchmark::State& state)
{
    BM_FloorOf(state, &PreCheckedSyscallFloorScan);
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
    Lister::Options options;
    options.recursive = tree;
    options.jobs = int(state.range(1));
    QByteArray out;
    Lister::Sinks sinks;
    sinks.output = [&out](const QByteArray& lines) { out += lines; };
    sinks.problem = [](const QString&) {};
    for (auto _ : state) {
        out.clear();
        if (!Lister::List({QFile::encodeName(path)}, options, sinks))
            state.SkipWithError("the lister failed");
        benchmark::DoNotOptimize(out);
    }
    const qsizetype expected = (small ? 2 * smallFolders : tree ? 100000 : state.range(0)) + 1;
    if (out.count('\n') != expected)
        state.SkipWithError("the lister listed the wrong files");
}

// The syscall floor over the tree: the root listed, then each folder.
size_t TreeFloor()
{
    const QStringList folders = TheTree().Folders();
    size_t rows = 0;
    for (const QString& folder : folders)
        rows += SyscallFloorScan(QFile::encodeName(folder).toStdString()).size();
    return rows;
}

void BM_TreeSyscallFloor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeFloor());
}

// Writes what is dirty and drops the page cache, dentries and inodes: the
// next read of any file goes to the disk. Needs root.
bool DropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool dropped = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return dropped;
}

// Cold: each run after the caches were dropped, in turns, in an order that
// changes each time: the serial loop of the program's calls, orvanel-list
// reading ahead, and (for the folder of range(0) files) the window's scan;
// range(0) 0 is the tree of 100 x 1000, which the window does not scan.
// The time is the serial loop's; the counters are each one's ratio to it.
void BM_Cold(benchmark::State& state)
{
    const bool tree = state.range(0) == 0;
    // Dropping the caches slows every program on the machine: only when asked.
    if (qEnvironmentVariableIntValue("ORVANEL_BENCH_COLD") != 1) {
        state.SkipWithError("not asked for (scripts/bench --cold)");
        for (auto _ : state) {
        }
        return;
    }
    if (::geteuid() != 0 || !DropCaches()) {
        state.SkipWithError("needs root to drop the page cache");
        for (auto _ : state) {
        }
        return;
    }
    const int count = tree ? 100000 : int(state.range(0));
    const QString path = tree ? TheTree().Path() : FolderOf(count).Path();
    const std::string native = QFile::encodeName(path).toStdString();
    Form1* form = tree ? nullptr : &WindowOf(count);
    Lister::Options options;
    options.recursive = tree;
    QByteArray out;
    Lister::Sinks sinks;
    sinks.output = [&out](const QByteArray& lines) { out += lines; };
    sinks.problem = [](const QString&) {};
    const int kinds = tree ? 2 : 3;
    double loop = 0;
    double list = 0;
    double scan = 0;
    int turn = 0;
    for (auto _ : state) {
        double looped = 0;
        for (int step = 0; step < kinds; ++step) {
            const int kind = (turn + step) % kinds;
            if (kind == 2) {
                form->G()->SetRows(1);
                Settle(*form);
            }
            if (!DropCaches())
                state.SkipWithError("the page cache could not be dropped");
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            if (kind == 0) {
                const size_t rows = tree ? TreeFloor() : SyscallFloorScan(native).size();
                looped = SecondsSince(start);
                if (rows != size_t(count))
                    state.SkipWithError("the serial loop listed the wrong files");
            } else if (kind == 1) {
                out.clear();
                if (!Lister::List({QFile::encodeName(path)}, options, sinks) ||
                    out.count('\n') != count + 1)
                    state.SkipWithError("the lister failed");
                list += SecondsSince(start);
            } else {
                form->Command3()->click();
                Settle(*form);
                scan += SecondsSince(start);
                if (form->G()->Rows() != count + 1)
                    state.SkipWithError("the scan listed the wrong files");
            }
        }
        turn = (turn + 1) % kinds;
        loop += looped;
        state.SetIterationTime(looped);
    }
    state.counters["list_ratio"] = list / loop;
    if (!tree)
        state.counters["scan_ratio"] = scan / loop;
}

void BM_Search(benchmark::State& state, const QString& text)
{
    Form1& form = WindowOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Restore(form);
        state.ResumeTiming();
        Search(form, text);
    }
    Restore(form);
}

void BM_Restore(benchmark::State& state)
{
    Form1& form = WindowOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Search(form, keepsOneIn100);
        state.ResumeTiming();
        Restore(form);
    }
}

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

// The same rows as a plain model, which shows none or all of them.
class StockRows final : public QAbstractTableModel
{
public:
    explicit StockRows(const Grid& grid)
    {
        for (int row = 1; row < grid.Rows(); ++row)
            m_rows.push_back({grid.TextMatrix(row, 0), grid.TextMatrix(row, 1)});
        m_titles = {grid.TextMatrix(0, 0), grid.TextMatrix(0, 1)};
    }
    void Show(bool shown)
    {
        beginResetModel();
        m_shown = shown;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_shown ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_rows[size_t(index.row())][size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titles[size_t(section)];
        return {};
    }

private:
    std::vector<std::array<QString, 2>> m_rows;
    std::array<QString, 2> m_titles;
    bool m_shown = false;
};

// The paint a scan ends with, by stock Qt: a plain QTableView with its
// default delegate and scroll bars, in the table's font and size, with rows
// as high as the table's, given the same rows where it had none, laid out
// and painted as the table is after a scan.
class StockTable
{
public:
    explicit StockTable(Form1& form) : m_rows(*form.G())
    {
        m_window.setFont(form.font());
        m_view.setFont(form.G()->font());
        m_view.setModel(&m_rows);
        m_view.verticalHeader()->hide();
        // The same rows at the same size: as many of them in sight.
        const int rowHeight = form.G()->rowHeight(1);
        m_view.verticalHeader()->setMinimumSectionSize(rowHeight);
        m_view.verticalHeader()->setDefaultSectionSize(rowHeight);
        m_view.horizontalHeader()->setFixedHeight(form.G()->horizontalHeader()->height());
        m_view.setGeometry(form.G()->geometry());
        for (int col = 0; col < 2; ++col)
            m_view.setColumnWidth(col, form.G()->columnWidth(col));
        m_window.resize(form.size());
        m_window.show();
        Show(true);
        if (m_view.rowHeight(0) != rowHeight ||
            m_view.viewport()->width() != form.G()->viewport()->width())
            qFatal("the stock table's rows or viewport differ from the table's: %d and %d px "
                   "against %d and %d",
                   m_view.rowHeight(0), m_view.viewport()->width(), rowHeight,
                   form.G()->viewport()->width());
        Show(false);
    }

    // Gives the view its rows, or takes them away, lays it out at once, as
    // the table does, so that its scroll bar is in place for its one paint,
    // and waits until it has settled.
    void Show(bool shown)
    {
        m_rows.Show(shown);
        m_view.LayOut();
        Settle(m_window, *m_view.viewport());
    }

private:
    // Qt's table view, with its protected way to lay itself out made public.
    class View final : public QTableView
    {
    public:
        using QTableView::QTableView;
        void LayOut() { executeDelayedItemsLayout(); }
    };

    StockRows m_rows;
    QWidget m_window;
    View m_view{&m_window};
};

// A scan from the click until the window has settled, each from an empty
// table as a user's first scan is; and in turns with it, in an order that
// changes each time, its floor: the syscall floor and the stock paint.
// Timed in turns, the three see the machine as it is at that moment, and a
// repetition's ratio is of its own runs. The time is the scan's.
void BM_Scan(benchmark::State& state)
{
    Form1& form = WindowOf(int(state.range(0)));
    const std::string path = QFile::encodeName(FolderOf(int(state.range(0))).Path()).toStdString();
    StockTable stock(form);
    double scan = 0;
    double floor = 0;
    double paint = 0;
    int turn = 0;
    for (auto _ : state) {
        form.G()->SetRows(1);
        Settle(form);
        stock.Show(false);
        double scanned = 0;
        for (int step = 0; step < 3; ++step) {
            timespec start{};
            clock_gettime(CLOCK_MONOTONIC, &start);
            switch ((turn + step) % 3) {
            case 0:
                form.Command3()->click();
                Settle(form);
                scanned = SecondsSince(start);
                break;
            case 1: {
                auto rows = SyscallFloorScan(path);
                floor += SecondsSince(start);
                if (rows.size() != size_t(state.range(0)))
                    state.SkipWithError("the floor listed the wrong files");
                benchmark::DoNotOptimize(rows);
                break;
            }
            default:
                stock.Show(true);
                paint += SecondsSince(start);
                break;
            }
        }
        turn = (turn + 1) % 3;
        scan += scanned;
        state.SetIterationTime(scanned);
    }
    if (form.G()->Rows() != state.range(0) + 1)
        state.SkipWithError("the scan listed the wrong files");
    const double iterations = double(state.iterations());
    state.counters["floor_ms"] = floor * 1000 / iterations;
    state.counters["paint_ms"] = paint * 1000 / iterations;
    state.counters["ratio"] = scan / (floor + paint);
}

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

BENCHMARK(BM_Floor)->Arg(1024)->Arg(4096)->Arg(largest);
BENCHMARK(BM_SyscallFloor)->Arg(1024)->Arg(4096)->Arg(largest);
BENCHMARK(BM_PreCheckedSyscallFloor)->Arg(largest);
BENCHMARK(BM_Scan)->Arg(1024)->Arg(4096)->Arg(largest)->UseManualTime();
BENCHMARK(BM_List)->ArgsProduct({{largest, 0, -1}, {1, Lister::Options::defaultJobs}});
BENCHMARK(BM_TreeSyscallFloor);
BENCHMARK_CAPTURE(BM_Search, one_in_100, keepsOneIn100)->Arg(4096)->Arg(largest);
BENCHMARK_CAPTURE(BM_Search, every_other, keepsEveryOther)->Arg(4096)->Arg(largest);
BENCHMARK(BM_Restore)->Arg(4096)->Arg(largest);
BENCHMARK(BM_Paint)->Args({4096, 0})->Args({largest, 0})->Args({largest, 1});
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

BENCHMARK(BM_Startup)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SparseListing)->UseManualTime()->Iterations(1);
// Cold runs take seconds each: three repetitions of one.
BENCHMARK(BM_Cold)->Arg(largest)->Arg(0)->UseManualTime()->Iterations(1)->Repetitions(3);

// Keeps the median of every benchmark, in seconds, and its memory counter.
class MedianReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Medians where there are repetitions, else the one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            if (!median && seconds.count(key))
                continue;
            seconds[key] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto counter = run.counters.find("peak_rss_mib");
                counter != run.counters.end())
                mebibytes[key] = counter->second.value;
            for (const auto& [name, counter] : run.counters)
                counters[key][name] = counter.value;
        }
    }

    std::map<std::string, double> seconds;
    std::map<std::string, double> mebibytes;
    // Each benchmark's counters by name: medians where there are repetitions.
    std::map<std::string, std::map<std::string, double>> counters;

    double Counter(const std::string& key, const std::string& name) const
    {
        const auto benchmark = counters.find(key);
        if (benchmark == counters.end())
            return -1;
        const auto counter = benchmark->second.find(name);
        return counter == benchmark->second.end() ? -1 : counter->second;
    }
};

// Prints the ratio of two medians (or of one to a sum) and returns it; -1
// when a figure is missing.
double PrintRatio(const MedianReporter& medians, const std::string& label, const std::string& top,
                  const std::vector<std::string>& bottom)
{
    const auto find = [&](const std::string& key) {
        const auto it = medians.seconds.find(key);
        return it == medians.seconds.end() ? -1.0 : it->second;
    };
    const double numerator = find(top);
    double denominator = 0;
    for (const std::string& key : bottom) {
        const double value = find(key);
        if (value < 0)
            return -1;
        denominator += value;
    }
    if (numerator < 0 || denominator <= 0)
        return -1;
    std::printf("%s: %.2f\n", label.c_str(), numerator / denominator);
    return numerator / denominator;
}

// The goals, each a figure of this run against its limit.
struct Goal
{
    std::string what;
    double value = -1;
    double limit = 0;
};

void PrintGoals(const std::vector<Goal>& goals)
{
    std::printf("\ngoals of this run:\n");
    int missed = 0;
    int unmeasured = 0;
    for (const Goal& goal : goals) {
        const char* verdict = goal.value < 0             ? "not measured"
                              : goal.value <= goal.limit ? "met"
                                                         : "MISSED";
        missed += goal.value > goal.limit;
        unmeasured += goal.value < 0;
        std::printf("  %-46s %6.2f <= %5.2f  %s\n", goal.what.c_str(), goal.value, goal.limit,
                    verdict);
    }
    if (missed > 0)
        std::printf("%d goals missed\n", missed);
    if (unmeasured > 0)
        std::printf("%d goals not measured\n", unmeasured);
    if (missed == 0 && unmeasured == 0)
        std::printf("every goal met\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter medians;
    benchmark::RunSpecifiedBenchmarks(&medians);

    std::printf("\n");
    std::vector<Goal> goals;
    for (const int n : {1024, 4096, largest}) {
        const std::string size = std::to_string(n);
        // The median of the repetitions' own ratios, then the medians.
        const std::string scan = "BM_Scan/" + size;
        const double ratio = medians.Counter(scan, "ratio");
        goals.push_back(
            {"scan/syscall floor + stock paint at " + size, ratio, n == 1024 ? 1.25 : 1.10});
        if (ratio > 0)
            std::printf("scan/syscall floor + stock paint at %s: %.2f (medians %.2f, %.2f and "
                        "%.2f ms)\n",
                        size.c_str(), ratio, medians.seconds.at(scan) * 1000,
                        medians.Counter(scan, "floor_ms"), medians.Counter(scan, "paint_ms"));
        PrintRatio(medians, "scan/syscall floor at " + size, scan, {"BM_SyscallFloor/" + size});
        PrintRatio(medians, "scan/floor at " + size, scan, {"BM_Floor/" + size});
    }
    const std::string big = std::to_string(largest);
    const std::string jobs = std::to_string(Lister::Options::defaultJobs);
    PrintRatio(medians, "orvanel-list --jobs 1/syscall floor at " + big, "BM_List/" + big + "/1",
               {"BM_SyscallFloor/" + big});
    PrintRatio(medians, "orvanel-list -r --jobs 1/syscall floor, 100 folders of 1000",
               "BM_List/0/1", {"BM_TreeSyscallFloor/"});
    goals.push_back({"orvanel-list/syscall floor at " + big,
                     PrintRatio(medians, "orvanel-list --jobs " + jobs + "/syscall floor at " + big,
                                "BM_List/" + big + "/" + jobs, {"BM_SyscallFloor/" + big}),
                     0.70});
    goals.push_back(
        {"orvanel-list -r/syscall floor, 100 x 1000",
         PrintRatio(medians,
                    "orvanel-list -r --jobs " + jobs + "/syscall floor, 100 folders of 1000",
                    "BM_List/0/" + jobs, {"BM_TreeSyscallFloor/"}),
         0.70});
    goals.push_back(
        {"orvanel-list -r --jobs " + jobs + "/--jobs 1, 3000 x 2",
         PrintRatio(medians,
                    "orvanel-list -r --jobs " + jobs + "/--jobs 1, 3000 folders of 2 files",
                    "BM_List/-1/" + jobs, {"BM_List/-1/1"}),
         1.0});
    // Cold: the medians of the repetitions' own ratios.
    const auto cold = [&](const std::string& key, const std::string& counter,
                          const std::string& what, double limit) {
        const double ratio = medians.Counter(key, counter);
        if (ratio > 0)
            std::printf("%s: %.2f (serial loop %.2f s)\n", what.c_str(), ratio,
                        medians.seconds.at(key));
        else
            std::printf("%s: not measured (scripts/bench --cold, as root)\n", what.c_str());
        goals.push_back({what, ratio, limit});
    };
    cold("BM_Cold/" + big, "list_ratio", "cold orvanel-list/serial loop at " + big, 0.20);
    cold("BM_Cold/0", "list_ratio", "cold orvanel-list -r/serial loop, 100 x 1000", 0.20);
    cold("BM_Cold/" + big, "scan_ratio", "cold scan/serial loop at " + big, 0.35);
    PrintRatio(medians, "type check before the open/syscall floor at " + big,
               "BM_PreCheckedSyscallFloor/" + big, {"BM_SyscallFloor/" + big});
    PrintRatio(medians, "scan growth " + big + "/4096", "BM_Scan/" + big, {"BM_Scan/4096"});
    PrintRatio(medians, "floor growth " + big + "/4096", "BM_Floor/" + big, {"BM_Floor/4096"});
    // The search's only goal: time linear in the rows (32766/4096 = 8).
    // 32,766 rows are 8 times 4,096: a growth of 8 or less is linear.
    for (const std::string filter : {"one_in_100", "every_other"})
        goals.push_back(
            {"search " + filter + " growth " + big + "/4096",
             PrintRatio(medians, "search " + filter + " growth " + big + "/4096",
                        "BM_Search/" + filter + "/" + big, {"BM_Search/" + filter + "/4096"}),
             8.0});
    PrintRatio(medians, "restore growth " + big + "/4096", "BM_Restore/" + big,
               {"BM_Restore/4096"});
    PrintRatio(medians, "scrolled filtered paint/unfiltered paint at " + big,
               "BM_Paint/" + big + "/1", {"BM_Paint/" + big + "/0"});
    // The median of the repetitions' own ratios, and the two medians.
    const double startup = medians.Counter("BM_Startup/", "ratio");
    goals.push_back({"start-up/minimal", startup, 1.35});
    if (const double ratio = startup; ratio > 0)
        std::printf("start-up/minimal: %.2f (medians %.1f and %.1f ms)\n", ratio,
                    medians.seconds.at("BM_Startup/") * 1000,
                    medians.Counter("BM_Startup/", "minimal_ms"));
    const auto orvanel = medians.mebibytes.find("BM_PeakMemory/0");
    const auto minimal = medians.mebibytes.find("BM_PeakMemory/1");
    if (orvanel != medians.mebibytes.end() && minimal != medians.mebibytes.end()) {
        std::printf("peak memory after a %d-row scan: %.1f MiB\n", largest, orvanel->second);
        std::printf("peak memory of the minimal program: %.1f MiB\n", minimal->second);
        std::printf("peak memory - minimal (MiB): %.1f\n", orvanel->second - minimal->second);
        goals.push_back({"peak memory - minimal, MiB", orvanel->second - minimal->second, 16});
    }
    const auto sparse = medians.mebibytes.find("BM_SparseListing/");
    const auto sparseTime = medians.seconds.find("BM_SparseListing/");
    const auto fullTime = medians.seconds.find("BM_PeakMemory/0");
    if (sparse != medians.mebibytes.end() && sparseTime != medians.seconds.end() &&
        fullTime != medians.seconds.end()) {
        std::printf("%d entries, 3 matching: %.2f s, peak memory %.1f MiB "
                    "(%d files: %.2f s, %.1f MiB)\n",
                    sparseEntries, sparseTime->second, sparse->second, largest, fullTime->second,
                    orvanel != medians.mebibytes.end() ? orvanel->second : 0.0);
    }
    PrintGoals(goals);
    benchmark::Shutdown();
    windows.clear();
    folders.clear();
    return 0;
}
