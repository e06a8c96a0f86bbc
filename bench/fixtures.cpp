/*
 * Builds the folders and windows that the benchmarks time, each on first request, and keeps them
 * by file count until ReleaseFixtures. WindowOf opens and scans the folder that FolderOf gives, so
 * asking for a window also makes its files. Search and Restore click the window's buttons and then
 * call Settle, which runs the event loop until painting stops, so a timed step includes its
 * repaint. Windows are shared, so a filter left on one is still there for the next caller.
 */
#include "fixtures.h"

#include "dirlist.h"
#include "floor.h"
#include "form1.h"
#include "grid.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

Folder::Folder(int count) : m_count(count)
{
    // The seed depends on the count alone, so a folder of a given size gets the same bytes in
    // every run.
    std::mt19937 random(20261220u + unsigned(count));
    const char* extensions[] = {".3dz", ".3DZ", ".3Dz"};
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(64, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random() & 0xff);
        // Ten characters from byte 2, where the scans start reading: file 100 gets N00100EVQQ,
        // file 7 gets N00007odxx. The last four of the 64 - 50 = 14 bytes they read stay random.
        const QByteArray field = "N" + QByteArray::number(i).rightJustified(5, '0') +
                                 (i % 2 == 0 ? "EV" : "od") + (i % 100 == 0 ? "QQ" : "xx");
        bytes.replace(2, field.size(), field);
        Write(u"h%1%2"_s.arg(i, 5, 10, QChar(u'0')).arg(QLatin1StringView(extensions[i % 3])),
              bytes);
    }
    // Each decoy breaks one rule: a wrong ending, the right ending not at the end, a leading dot,
    // and below a directory with a matching name.
    Write(u"decoy.txt"_s, "not listed");
    Write(u"x.3dz.bak"_s, "not listed");
    Write(u".hidden.3dz"_s, "not listed");
    QDir(m_dir.path()).mkdir(u"folder.3dz"_s);
}

void Folder::Write(const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(m_dir.path()).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the benchmark folder");
}

Tree::Tree(int folders, int files)
{
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = m_dir.filePath(u"f%1"_s.arg(folder, 4, 10, QChar(u'0')));
        QDir().mkpath(path);
        for (int file = 0; file < files; ++file) {
            QFile out(QDir(path).filePath(u"m%1.3dz"_s.arg(file, 4, 10, QChar(u'0'))));
            // Two bytes of padding and 13 of text: a read of 14 bytes from offset 2 comes back one
            // short, as TPC-TREE-FILE.
            if (!out.open(QIODevice::WriteOnly) || out.write("xxTPC-TREE-FILE", 15) != 15)
                qFatal("cannot write the benchmark tree");
        }
    }
}

QStringList Tree::Folders() const
{
    QStringList folders;
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QDir(m_dir.path()).filePath(name);
    return folders;
}

const Tree& TheTree()
{
    // Read once, as FolderOf's folders are: the first read of a file just
    // written also writes its access time, which no timed run should pay.
    static const Tree tree(100, 1000);
    static const bool read = [] {
        for (const QString& folder : tree.Folders())
            FloorScan(QFile::encodeName(folder).toStdString());
        return true;
    }();
    Q_UNUSED(read);
    return tree;
}

// A folder that cannot be opened adds no rows, while a file that cannot be opened still counts,
// with an empty text. A full listing gives 100 x 1000 = 100,000.
size_t TreeFloor()
{
    const QStringList folders = TheTree().Folders();
    size_t rows = 0;
    for (const QString& folder : folders)
        rows += SyscallFloorScan(QFile::encodeName(folder).toStdString()).size();
    return rows;
}

namespace {

// Built once and kept for the whole run; main() lets them go before the
// application object.
std::map<int, std::unique_ptr<Folder>> folders;
// Widgets must not outlive the QApplication, so these cannot be left to static destruction after
// main().
std::map<int, std::unique_ptr<Form1>> windows;

// Counts the paints of a window's widgets, and of one of them.
class PaintCount final : public QObject
{
public:
    PaintCount(QWidget& window, QWidget& widget) : m_window(window), m_widget(widget)
    {
        // Installed on the application because a filter on the window would not see the events of
        // its child widgets.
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

} // namespace

Folder& FolderOf(int count)
{
    // A new count gets a null entry here, which is filled in place through the reference.
    auto& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<Folder>(count);
        FloorScan(QFile::encodeName(folder->Path()).toStdString()); // warm the page cache
    }
    return *folder;
}

void Settle(QWidget& window, QWidget& table)
{
    const PaintCount all(window, table);
    // A click that causes one paint takes two rounds, the second finding nothing new. The cap of
    // ten ends the wait for a window that keeps repainting.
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

Form1& WindowOf(int count)
{
    auto& form = windows[count];
    if (!form) {
        form = std::make_unique<Form1>();
        form->show();
        Q_EMIT form->Dir1()->openRequested(QFile::encodeName(FolderOf(count).Path()));
        form->Command3()->click();
        Settle(*form);
        // The table has a header row, so 4,096 files must give 4,097 rows.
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
    // The nanosecond part may be negative: from 1.9 s to 3.1 s is 2 - 0.8 = 1.2 s. The start must
    // come from the same monotonic clock.
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

void ReleaseFixtures()
{
    // Windows go first, since they have the folders open and a QTemporaryDir deletes its directory
    // when destroyed.
    windows.clear();
    folders.clear();
}
