// The scan beside its floors: the least the job needs, the calls the program
// makes, and those calls with a stock table's paint.
#include "fixtures.h"
#include "floor.h"
#include "form1.h"
#include "grid.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <array>
#include <string>
#include <vector>

namespace {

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

} // namespace

BENCHMARK(BM_Floor)->Arg(1024)->Arg(4096)->Arg(largest);
BENCHMARK(BM_SyscallFloor)->Arg(1024)->Arg(4096)->Arg(largest);
BENCHMARK(BM_PreCheckedSyscallFloor)->Arg(largest);
BENCHMARK(BM_Scan)->Arg(1024)->Arg(4096)->Arg(largest)->UseManualTime();
