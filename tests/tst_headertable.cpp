#include "failure.h"
#include "filelist.h"
#include "fixture.h"
#include "grid.h"
#include "headerfile.h"
#include "headertable.h"
#include "opener.h"
#include "plaintext.h"
#include "readahead.h"
#include "twips.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The grid's own rows, behind the filter of those its view shows.
QAbstractItemModel* RowsOf(const Grid& grid)
{
    return qobject_cast<const QAbstractProxyModel*>(grid.model())->sourceModel();
}

struct Table
{
    Grid grid;
    FileList files;
    qint16 standardRowHeight = 0;
    QAbstractItemModelTester tester{RowsOf(grid)};
};

using Fixture::Cells;
using Fixture::Populate;
using Fixture::titles;

// The name and header field of the files of a counted folder.
[[maybe_unused]] QString CountedName(int i)
{
    return u"f%1.3dz"_s.arg(i, 3, 10, QChar(u'0'));
}

[[maybe_unused]] QString CountedField(int i)
{
    return u"TPC-%1"_s.arg(i, 3, 10, QChar(u'0'));
}

#ifdef Q_OS_LINUX
// A folder of `count` files f000.3dz, ... on this machine's disk, out of
// memory, so that the scan's first read waits for the disk: empty, with the
// reason in `problem`, where the temporary folder cannot give one.
QByteArray ColdFolder(const QTemporaryDir& dir, int count, QString& problem)
{
    QByteArray folder = Fixture::Native(dir.path());
    struct statfs fileSystem
    {
    };
    if (::statfs(folder.constData(), &fileSystem) != 0 ||
        (fileSystem.f_type != EXT4_SUPER_MAGIC && fileSystem.f_type != XFS_SUPER_MAGIC &&
         fileSystem.f_type != BTRFS_SUPER_MAGIC)) {
        problem = u"the temporary folder is not on ext4, XFS or Btrfs"_s;
        return {};
    }
    QList<std::pair<QByteArray, QByteArray>> files{{"probe.txt", "PROBE"}};
    for (int i = 0; i < count; ++i)
        files.append({CountedName(i).toLatin1(), CountedField(i).toLatin1()});
    if (!Populate(dir.path(), files) || !Fixture::Evict(folder)) {
        problem = u"the files could not be made and written out"_s;
        return {};
    }
    HeaderFile probe(Fixture::Join(folder, "probe.txt"));
    char byte = 0;
    probe.ReadAt(0, &byte, 1);
    if (!probe.Waited()) {
        problem = u"reads in the temporary folder do not wait for its disk"_s;
        return {};
    }
    return folder;
}
#endif

} // namespace

class HeaderTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prepareTable();
    void scanFillsTheTable();
    void headerBytesInTheTooltip();
    void scanOfAFolderWithoutFiles();
    void smallerFolderAfterALargerOne();
    void scanAtTheRootOfADrive();
    void failureInTheMiddle_data();
    void failureInTheMiddle();
    void countOverflowBeforeRowsAreWritten();
    void aScanThatWaitsForALocalDiskTellsOfFilesAhead_data();
    void aScanThatWaitsForALocalDiskTellsOfFilesAhead();
    void aLinkToAFileServerIsNotFollowedAhead();
    void aScanOfAFileServerOpensNothingAhead();
    void aFileServersFileMountedInALocalFolderIsNotToldOf();
};

void HeaderTableTest::prepareTable()
{
    Table table;
    QTemporaryDir dir;
    table.files.SetNativePath(Fixture::Native(dir.path()));
    table.grid.SetRowHeight(0, 360);
    PrepareTable(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.standardRowHeight, qint16(360));
    QCOMPARE(table.files.Pattern(), u"*.3dz"_s);
    QCOMPARE(table.grid.ColWidth(0), 2000);
    QCOMPARE(table.grid.ColWidth(1), 2000);
    QCOMPARE(table.grid.columnWidth(1), Twips::ToPixels(2000));
    QCOMPARE(Cells(table.grid), (QList<QStringList>{titles, {QString(), QString()}}));

    table.grid.SetRowHeight(0, 40000);
    QVERIFY_THROWS_EXCEPTION(Failure,
                             PrepareTable(table.grid, table.files, table.standardRowHeight));
}

void HeaderTableTest::scanFillsTheTable()
{
    QTemporaryDir dir;
    QVERIFY(Populate(dir.path(), {{"b.3dz", QByteArray("BRAVO\0\0X", 8)},
                                  {"A.3DZ", "alpha"},
                                  {"c.txt", "nope"},
                                  {"d.3dz", QByteArray("\x01\x02", 2)}}));
    QVERIFY(QDir(dir.path()).mkdir(u"e.3dz"_s));

    Table table;
    table.files.SetNativePath(Fixture::Native(dir.path()));
    const int before = Fixture::OpenDescriptors();
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    const QList<QStringList> expected{
        titles, {u"A.3DZ"_s, u"alpha"_s}, {u"b.3dz"_s, u"BRAVOX"_s}, {u"d.3dz"_s, QString()}};
    QCOMPARE(Cells(table.grid), expected);
    QCOMPARE(table.grid.model()->rowCount(), 3);
    const int after = Fixture::OpenDescriptors();
    QCOMPARE(table.standardRowHeight, qint16(table.grid.RowHeight(0)));

    // Again, with nothing changed: the same table.
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(Cells(table.grid), expected);

    // A file that arrives is found by the next scan without any other step.
    QVERIFY(Populate(dir.path(), {{"0.3dz", "zero"}}));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.Rows(), 5);
    QCOMPARE(table.grid.TextMatrix(1, 1), u"zero"_s);
    if (before < 0)
        QSKIP("open descriptors cannot be counted here (no /proc/self/fd)");
    QCOMPARE(after, before);
}

// The tooltip of a header text gives the 14 bytes it was made of, the left
// out ones in brackets, and the file's size; the next scan drops a stop mark.
void HeaderTableTest::headerBytesInTheTooltip()
{
    QTemporaryDir dir;
    QVERIFY(Populate(dir.path(), {{"a.3dz", QByteArray("AB\0\tCD", 6)}}));
    QVERIFY(
        Fixture::WriteBytes(Fixture::Join(Fixture::Native(dir.path()), "short.3dz"), "\x01\x02Hi"));
    Table table;
    table.files.SetNativePath(Fixture::Native(dir.path()));
    table.grid.SetFailedRow(1, u"old"_s);
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.FailedRow(), -1);
    const QAbstractItemModel* model = table.grid.model();
    QCOMPARE(model->index(0, 1).data().toString(), u"ABCD"_s);
    QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(),
             PlainToolTip(u"Header bytes: 41 42 [00] [09] 43 44 [00] [00] [00] [00] [00] [00] [00] "
                          "[00]\nThe file is 31 bytes long.\n"
                          "Bytes in brackets are below 32 and left out of the text."_s));
    QCOMPARE(model->index(1, 1).data(Qt::ToolTipRole).toString(),
             PlainToolTip(u"Header bytes: 48 69\nThe file is 4 bytes long."_s));
}

void HeaderTableTest::scanOfAFolderWithoutFiles()
{
    QTemporaryDir dir;
    Table table;
    table.files.SetNativePath(Fixture::Native(dir.path()));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.Rows(), 1);
    QCOMPARE(table.grid.model()->rowCount(), 0);

    QVERIFY(Populate(dir.path(), {{"only.3dz", "ONE"}}));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(Cells(table.grid), (QList<QStringList>{titles, {u"only.3dz"_s, u"ONE"_s}}));
}

void HeaderTableTest::smallerFolderAfterALargerOne()
{
    QTemporaryDir large;
    QTemporaryDir small;
    QVERIFY(Populate(large.path(),
                     {{"1.3dz", "one"}, {"2.3dz", "two"}, {"3.3dz", "three"}, {"4.3dz", "four"}}));
    QVERIFY(Populate(small.path(), {{"x.3dz", "ex"}}));

    Table table;
    table.files.SetNativePath(Fixture::Native(large.path()));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.Rows(), 5);
    table.files.SetNativePath(Fixture::Native(small.path()));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(Cells(table.grid), (QList<QStringList>{titles, {u"x.3dz"_s, u"ex"_s}}));
    QCOMPARE(table.grid.model()->rowCount(), 1);
}

// At the root of a drive the folder already ends in "\", and the scan opens
// each file by the path with one more: "Q:\\a.3dz".
void HeaderTableTest::scanAtTheRootOfADrive()
{
#ifdef Q_OS_WIN
    // The root of the temporary folder's drive, with a file of our own in it.
    const QString root = QDir::toNativeSeparators(QDir::tempPath()).left(3);
    QVERIFY(root.endsWith(u":\\"_s));
    const QString name = u"orvanel-root-%1.3dz"_s.arg(QCoreApplication::applicationPid());
    const QString path = root + name;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            QSKIP("this user cannot write at the root of the drive");
        file.write(Fixture::HeaderFileBytes("AT-ROOT"));
    }
    const auto remove = qScopeGuard([&] { QFile::remove(path); });

    Table table;
    try {
        table.files.SetNativePath(Fixture::Native(root));
        QCOMPARE(table.files.Path(), root);
        ShowHeaders(table.grid, table.files, table.standardRowHeight);
    } catch (const Failure& failure) {
        QFAIL(qPrintable(failure.Message()));
    }
    const QList<QStringList> cells = Cells(table.grid);
    QVERIFY(cells.contains(QStringList{name, u"AT-ROOT"_s}));
#else
    QSKIP("the root of this system's one tree is no test's to write in");
#endif
}

void HeaderTableTest::failureInTheMiddle_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file removed") << QString() << Fixture::MissingFileReason();
    QTest::newRow("file replaced by a folder") << u"folder"_s << u"it is a folder, not a file"_s;
#ifdef Q_OS_UNIX
    QTest::newRow("file replaced by a FIFO") << u"fifo"_s << u"it is not a regular file"_s;
#endif
}

// The file of row 3 goes away after the scan has listed it, just as the scan
// writes its name: as root too, the open or the read then fails.
void HeaderTableTest::failureInTheMiddle()
{
    QFETCH(QString, replacement);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(Populate(dir.path(),
                     {{"1.3dz", "one"}, {"2.3dz", "two"}, {"3.3dz", "three"}, {"4.3dz", "four"}}));
    QTemporaryDir other;
    QVERIFY(Populate(other.path(), {{"a.3dz", "OLD-A"},
                                    {"b.3dz", "OLD-B"},
                                    {"c.3dz", "OLD-C"},
                                    {"d.3dz", "OLD-D"},
                                    {"e.3dz", "OLD-E"}}));

    Table table;
    table.files.SetNativePath(Fixture::Native(other.path()));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.Rows(), 6);

    const QString victim = QDir(dir.path()).filePath(u"3.3dz"_s);
    const FileOpener open = Fixture::Opener([&](const QByteArray& path) {
        if (!path.endsWith("3.3dz"))
            return;
        QVERIFY(QFile::remove(victim));
        QVERIFY(Fixture::MakeEntry(victim, replacement));
    });
    table.files.SetNativePath(Fixture::Native(dir.path()));
    const int before = Fixture::OpenDescriptors();
    try {
        QString tableSays;
        ShowHeaders(table.grid, table.files, table.standardRowHeight, tableSays, open);
        QFAIL("the scan went through a file that was gone");
    } catch (const Failure& failure) {
        const QString fullPath = QDir::toNativeSeparators(victim);
        QVERIFY2(failure.Message().contains(fullPath), qPrintable(failure.Message()));
        QVERIFY2(failure.Message().startsWith(u"Cannot open “%1”: %2. "_s.arg(fullPath, reason)),
                 qPrintable(failure.Message()));
        QCOMPARE(failure.Subject(), fullPath);
        QVERIFY2(failure.Message().endsWith(u"the headers of the 2 files before it are shown."_s),
                 qPrintable(failure.Message()));
    }
    // Rows before the failure are complete, the failing row has its name, and
    // nothing of the other folder's scan is left below.
    QCOMPARE(Cells(table.grid), (QList<QStringList>{titles,
                                                    {u"1.3dz"_s, u"one"_s},
                                                    {u"2.3dz"_s, u"two"_s},
                                                    {u"3.3dz"_s, QString()},
                                                    {QString(), QString()}}));
    // The row it stopped at is marked, with the reason, so that it does not
    // pass for a file with an empty header; no tooltip of the old scan stays.
    const QAbstractItemModel* model = table.grid.model();
    QCOMPARE(table.grid.FailedRow(), 3);
    QVERIFY(!model->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(model->index(1, 0).data(Qt::DecorationRole).isNull());
    const QString tip = model->index(2, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(reason.toHtmlEscaped()), qPrintable(tip));
    QVERIFY(model->index(0, 1).data(Qt::ToolTipRole).toString().contains(u"Header bytes"_s));
    QVERIFY(!model->index(3, 1).data(Qt::ToolTipRole).toString().contains(u"Header bytes"_s));
    // A copy says so where its header would be.
    QVERIFY2(table.grid.AllText().contains(u"3.3dz\t#SCAN STOPPED HERE: Cannot open"_s),
             qPrintable(table.grid.AllText()));
    ORVANEL_CHECK_NO_DESCRIPTOR_LEFT(before);
}

void HeaderTableTest::countOverflowBeforeRowsAreWritten()
{
    QTemporaryDir dir;
    const QByteArray many = Fixture::CountFolder(dir, 32767);
    QVERIFY(!many.isEmpty());
    QTemporaryDir small;
    QVERIFY(Populate(small.path(), {{"a.3dz", "OLD-A"}, {"b.3dz", "OLD-B"}}));
    Table table;
    table.files.SetNativePath(Fixture::Native(small.path()));
    ShowHeaders(table.grid, table.files, table.standardRowHeight);

    table.files.SetNativePath(many);
    try {
        ShowHeaders(table.grid, table.files, table.standardRowHeight);
        QFAIL("32,768 rows were made");
    } catch (const Failure& failure) {
        QCOMPARE(failure.Subject(), QString::fromUtf8(many));
        QVERIFY2(failure.Message().contains(u"32767"_s), qPrintable(failure.Message()));
        QVERIFY2(failure.Message().endsWith(u"The table is now empty."_s),
                 qPrintable(failure.Message()));
    }
    // The overflow comes before the rows are made; then the table keeps its
    // title row alone, as the message says.
    QCOMPARE(Cells(table.grid), (QList<QStringList>{titles}));
    QCOMPARE(table.grid.model()->rowCount(), 0);
}

void HeaderTableTest::aScanThatWaitsForALocalDiskTellsOfFilesAhead_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason");
    QTest::newRow("every file there") << QString() << QString();
    QTest::newRow("a file ahead removed") << u"gone"_s << Fixture::MissingFileReason();
    QTest::newRow("a file ahead replaced by a folder")
        << u"folder"_s << u"it is a folder, not a file"_s;
    QTest::newRow("a file ahead replaced by a FIFO") << u"fifo"_s << u"it is not a regular file"_s;
}

// A folder on this machine's disk whose files are not in memory: once a
// read has waited, the scan tells the system of the files ahead of the one
// it reads, each opened once to be told of before it is read. A file ahead
// that cannot be told of may be where the scan stops: no file past it is
// told of, and its own open says why the scan stops there.
void HeaderTableTest::aScanThatWaitsForALocalDiskTellsOfFilesAhead()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, replacement);
    QFETCH(QString, reason);
    constexpr int count = 300;
    constexpr int victim = 150;
    QTemporaryDir dir;
    QString problem;
    const QByteArray folder = ColdFolder(dir, count, problem);
    if (folder.isEmpty())
        QSKIP(qPrintable(problem));
    const QString victimPath = QDir(dir.path()).filePath(CountedName(victim));
    // Whether a read of a file not in memory is seen to wait is up to the
    // kernel: the read asked not to wait starts the disk itself, and when
    // the disk answers before the kernel looks again, the read goes through
    // as if from memory (up to a few in a hundred cold files on a fast
    // disk). So the scan's first read of each file is made here, as the
    // scan would make it, and the first that waited is where the hints
    // begin.
    int firstWaited = -1;
    int opened = 0;
    const FileOpener open = [&](const QByteArray& path) {
        // Taken away as the first file is opened, after the listing and
        // before the first hint.
        if (opened++ == 0 && !replacement.isEmpty()) {
            [&] {
                QVERIFY(QFile::remove(victimPath));
                QVERIFY(Fixture::MakeEntry(victimPath, replacement));
            }();
        }
        auto file = std::make_unique<HeaderFile>(path);
        char byte = 0;
        file->ReadAt(0, &byte, 1);
        if (firstWaited == -1 && file->Waited())
            firstWaited = opened - 1;
        return file;
    };
    Fixture::EntryOpens opens(folder);
    if (!opens.Error().isEmpty())
        QSKIP(qPrintable(opens.Error()));

    Table table;
    table.files.SetNativePath(folder);
    const int before = Fixture::OpenDescriptors();
    QString tableSays;
    const int stop = replacement.isEmpty() ? count : victim;
    try {
        ShowHeaders(table.grid, table.files, table.standardRowHeight, tableSays, open);
        QVERIFY2(replacement.isEmpty(), "the scan went through a file that was gone");
    } catch (const Failure& failure) {
        QVERIFY2(!replacement.isEmpty(), qPrintable(failure.Message()));
        QVERIFY2(failure.Message().startsWith(
                     u"Cannot open “%1”: %2. "_s.arg(Fixture::Shown(victimPath), reason)),
                 qPrintable(failure.Message()));
        QCOMPARE(table.grid.FailedRow(), victim + 1);
    }
    QList<QStringList> expected{titles};
    for (int i = 0; i < stop; ++i)
        expected.append({CountedName(i), CountedField(i)});
    if (stop < count)
        expected.append({CountedName(stop), QString()});
    for (int i = stop + 1; i < count; ++i)
        expected.append({QString(), QString()});
    QCOMPARE(Cells(table.grid), expected);
    // Hints must have begun well before the file ahead that is gone.
    QVERIFY2(firstWaited >= 0 && firstWaited + 2 < victim,
             qPrintable(u"the first read that waited was of file %1"_s.arg(firstWaited)));
    // Up to the first read that waited and the one read at once after it,
    // each file was opened once; each later one up to the stop was told of
    // first; none past it was opened at all.
    const QHash<QByteArray, int> seen = opens.Counts();
    QVERIFY(!seen.contains("overflow"));
    for (int i = 0; i < count; ++i) {
        if (i == stop)
            continue;
        const int times = seen.value(CountedName(i).toLatin1());
        QVERIFY2(times == (i > stop               ? 0
                           : i <= firstWaited + 1 ? 1
                                                  : 2),
                 qPrintable(u"%1 opened %2 times, the first read that waited was of %3"_s
                                .arg(CountedName(i))
                                .arg(times)
                                .arg(CountedName(firstWaited))));
    }
    ORVANEL_CHECK_NO_DESCRIPTOR_LEFT(before);
#else
    QSKIP("files are told of ahead on Linux alone");
#endif
}

// A link on the local disk to a file on a file server (the tests' FUSE file
// system) is not followed to be told of: the server sees the file's own
// open alone. Once that open has gone through, files past the link are told
// of again.
void HeaderTableTest::aLinkToAFileServerIsNotFollowedAhead()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    constexpr int count = 300;
    constexpr int linked = 150;
    QTemporaryDir dir;
    QString problem;
    const QByteArray folder = ColdFolder(dir, count, problem);
    if (folder.isEmpty())
        QSKIP(qPrintable(problem));
    const Fixture::TestFs fs({1, -1, -1, std::chrono::microseconds(0)});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    const QByteArray link = Fixture::Join(folder, CountedName(linked).toLatin1());
    QVERIFY(QFile::remove(QFile::decodeName(link)));
    QVERIFY(QFile::link(fs.Path() + u"/f000.3dz"_s, QFile::decodeName(link)));

    Fixture::EntryOpens opens(folder);
    if (!opens.Error().isEmpty())
        QSKIP(qPrintable(opens.Error()));

    Table table;
    table.files.SetNativePath(folder);
    ShowHeaders(table.grid, table.files, table.standardRowHeight);
    QCOMPARE(table.grid.TextMatrix(linked + 1, 1), u"TPC-000"_s);
    QCOMPARE(table.grid.TextMatrix(count, 1), CountedField(count - 1));
    QCOMPARE(fs.Seen().opened, QList<int>{0});
    QCOMPARE(opens.Counts().value(CountedName(count - 1).toLatin1()), 2);
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

// A folder on a file server (the tests' FUSE file system) whose reads wait,
// with a file that fails in the middle. No file is told of ahead: each such
// open would be a request the scan waits for, to a server that may answer
// slowly or never. The server sees no open past the failing file, one file
// open at a time, and no read past it.
void HeaderTableTest::aScanOfAFileServerOpensNothingAhead()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    constexpr int count = 200;
    constexpr int failing = 60;
    const Fixture::TestFs fs({count, -1, failing, std::chrono::microseconds(2000)});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    Table table;
    table.files.SetNativePath(Fixture::Native(fs.Path()));
    QVERIFY_THROWS_EXCEPTION(Failure,
                             ShowHeaders(table.grid, table.files, table.standardRowHeight));
    QList<QStringList> expected{titles};
    for (int i = 0; i < failing; ++i)
        expected.append({CountedName(i), CountedField(i)});
    expected.append({CountedName(failing), QString()});
    for (int i = failing + 1; i < count; ++i)
        expected.append({QString(), QString()});
    QCOMPARE(Cells(table.grid), expected);
    QCOMPARE(table.grid.FailedRow(), failing + 1);

    const Fixture::TestFs::Stats seen = fs.Seen();
    QList<int> upToTheFailure;
    for (int i = 0; i <= failing; ++i)
        upToTheFailure << i;
    QCOMPARE(seen.mostOpen, 1);
    QCOMPARE(seen.opened, upToTheFailure);
    QCOMPARE(seen.read, upToTheFailure);
    // Its reads wait, as a server's do: on a local disk the scan would have
    // told of the files ahead.
    HeaderFile first(Fixture::Join(Fixture::Native(fs.Path()), "f000.3dz"));
    char byte = 0;
    first.ReadAt(2, &byte, 1);
    QVERIFY(first.Waited());
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

// A file of a file server bind-mounted onto an entry of a local folder:
// the hint leaves that entry to its own open, and tells of the others.
void HeaderTableTest::aFileServersFileMountedInALocalFolderIsNotToldOf()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    QTemporaryDir dir;
    QVERIFY(Populate(dir.path(), {{"a.3dz", "LOCAL"}, {"b.3dz", "MOUNTED"}}));
    const QByteArray folder = Fixture::Native(dir.path());
    ReadAhead hints(folder);
    if (!hints.Local())
        QSKIP("the temporary folder is not on a local disk here");
    const Fixture::TestFs fs({1, -1, -1, std::chrono::microseconds(0)});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    const QString mounted = dir.filePath(u"b.3dz"_s);
    if (QProcess::execute(u"mount"_s, {u"--bind"_s, fs.Path() + u"/f000.3dz"_s, mounted}) != 0)
        QSKIP("no bind mount here (it needs root)");
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {mounted}); });
    ReadAhead fresh(folder);
    QVERIFY(fresh.Advise("a.3dz"));
    QVERIFY(!fresh.Advise("b.3dz"));
    QCOMPARE(fs.Seen().opened, QList<int>());
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

QTEST_MAIN(HeaderTableTest)
#include "tst_headertable.moc"
