#include "filelist.h"
#include "fixture.h"
#include "grid.h"
#include "headertable.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// A build with AddressSanitizer, by GCC's word or Clang's.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANEL_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANEL_SANITIZED
#endif
#endif

using namespace Qt::StringLiterals;
using Fixture::Populate;

// orvanel-list run as a user runs it: its output, messages and exit status.
class ListerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void formats_data();
    void formats();
    void recursionSkipsHiddenFoldersAndLinks();
    void aFolderReachedTwiceIsListedOnce();
    void aFolderSwappedDuringTheWalkIsNotEntered_data();
    void aFolderSwappedDuringTheWalkIsNotEntered();
    void aFailingFileIsToldAndTheRunGoesOn();
    void outputToAFile();
    void aFailedWriteLeavesTheFileOfBefore();
    void aWorkbookToAFile();
    void theOutputIsNeverAFileListed_data();
    void theOutputIsNeverAFileListed();
    void everyArgumentIsItsOwnBytes_data();
    void everyArgumentIsItsOwnBytes();
    void threadsRefusedSlowItDown_data();
    void threadsRefusedSlowItDown();
    void fewDescriptorsFailNoFile();
    void aTreeUnderFewDescriptorsFailsNoFile();
    void anInterruptIgnoredAtStartStaysIgnored();
    void aFailedWriteIsSaid_data();
    void aFailedWriteIsSaid();
    void exitStatuses_data();
    void exitStatuses();
    void closedOutputEndsQuietly();
    void interruptLeavesWholeLines();
    void aSecondInterruptEndsAStalledRun();
    void aSlowFileHoldsItsPlaceNotTheReadsAfterIt();
    void interruptWhileAFileIsSlow_data();
    void interruptWhileAFileIsSlow();
    void progressOnATerminalOnly();
    void progressAndOutputShareATerminal();
    void sameRowsAsTheWindow();
    void namesWindowsTakesForDevices();
    void uncheckableEntriesAreListed();
    void versionAndHelp_data();
    void versionAndHelp();
    void afterTwoDashesAnOptionIsAFolder();

private:
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };
    Run List(const QStringList& arguments) const;
#ifdef Q_OS_UNIX
    // The same with each argument as its bytes, which QProcess cannot pass
    // when they are not UTF-8: a shell makes them, in `folder`.
    Run ListBytes(const QList<QByteArray>& arguments, const QString& folder) const;
#endif
    QString Folder(const QString& name) const
    {
        return m_dir.filePath(name);
    }
    // A file whose every write fails for want of space.
    static QString FullDisk()
    {
#ifdef Q_OS_WIN
        return u"Z:\\dev\\full"_s;
#else
        return u"/dev/full"_s;
#endif
    }
    // A relative path as TSV shows it: on Windows with backslashes, as they
    // are.
    static QString TsvPath(const QString& path)
    {
        return Fixture::Shown(path);
    }

    QTemporaryDir m_dir;
};

void ListerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(Populate(Folder(u"one"_s), {{"b.3dz", "BEE"},
                                        {"A.3DZ", "AY,\"q\""},
                                        {"part10.3dz", "=1+1"},
                                        {"part2.3dz", {"TW\0O", 4}},
                                        {"notes.txt", "not listed"}}));
    QVERIFY(Populate(Folder(u"tree/sub"_s), {{"s.3dz", "SUB"}}));
    QVERIFY(Populate(Folder(u"tree/.hidden"_s), {{"h.3dz", "HIDDEN"}}));
    QVERIFY(Fixture::MakeHidden(Folder(u"tree/.hidden"_s)));
    QVERIFY(Populate(Folder(u"tree"_s), {{"top.3dz", "TOP"}}));
    QVERIFY(Populate(m_dir.path(), {{"-5.3dz", "MINUS"}}));
    QVERIFY(Populate(Folder(u"nest/b/c"_s), {{"z.3dz", "ZED"}}));
    QVERIFY(Populate(Folder(u"nest/b"_s), {{"y.3dz", "WHY"}}));
    QVERIFY(Populate(Folder(u"nest"_s), {{"x.3dz", "EX"}}));
#ifdef Q_OS_UNIX
    // A link back up the tree, and one to another folder: neither followed.
    QCOMPARE(::symlink("..", QFile::encodeName(Folder(u"tree/sub/up"_s)).constData()), 0);
    QCOMPARE(::symlink(QFile::encodeName(Folder(u"one"_s)).constData(),
                       QFile::encodeName(Folder(u"tree/other"_s)).constData()),
             0);
#endif
}

ListerTest::Run ListerTest::List(const QStringList& arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(ORVANEL_LIST), arguments);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // A byte-order mark is kept as the U+FEFF it is, for the tests to see.
    QStringDecoder output(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    run.out = output(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

#ifdef Q_OS_UNIX
ListerTest::Run ListerTest::ListBytes(const QList<QByteArray>& arguments,
                                      const QString& folder) const
{
    QString script = u"exec \"$0\""_s;
    for (const QByteArray& argument : arguments) {
        script += u" \"$(printf '%b' '"_s;
        for (const char c : argument)
            script += u"\\0%1"_s.arg(uint(static_cast<unsigned char>(c)), 3, 8, QChar(u'0'));
        script += u"')\""_s;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(u"/bin/sh"_s, {u"-c"_s, script, QStringLiteral(ORVANEL_LIST)});
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
#endif

void ListerTest::formats_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
#ifdef Q_OS_WIN
    const QString separator = u"\\\\"_s; // one backslash, escaped in JSON
#else
    const QString separator = u"/"_s;
#endif
    QTest::newRow("tsv, titles first, the window's order, cells as they are")
        << QStringList{u"one"_s}
        << u"3dz/ter file\tTPC file in header\nA.3DZ\tAY,\"q\"\nb.3dz\tBEE\n"
           u"part2.3dz\tTWO\npart10.3dz\t=1+1\n"_s;
    QTest::newRow("csv as RFC 4180, with the bytes and the spreadsheet guard")
        << QStringList{u"--format"_s, u"csv"_s, u"--hex"_s, u"--no-titles"_s, u"one"_s}
        << u"\uFEFFA.3DZ,\"AY,\"\"q\"\"\",41592C2271220000000000000000\r\n"
           u"b.3dz,BEE,4245450000000000000000000000\r\n"
           u"part2.3dz,TWO,5457004F00000000000000000000\r\n"
           u"part10.3dz,'=1+1,3D312B3100000000000000000000\r\n"_s;
    QTest::newRow("csv with titles, a byte-order mark before them")
        << QStringList{u"--format"_s, u"csv"_s, u"tree"_s}
        << u"\uFEFF3dz/ter file,TPC file in header\r\ntop.3dz,TOP\r\n"_s;
    QTest::newRow("json lines, a folder column for two folders")
        << QStringList{u"--format"_s, u"json"_s, u"one"_s, u"tree"_s}
        << u"{\"bytes\":\"41592C2271220000000000000000\",\"folder\":\"one\",\"name\":\"A.3DZ\","
           u"\"path\":\"one%1A.3DZ\",\"size\":31,\"text\":\"AY,\\\"q\\\"\"}\n"
           u"{\"bytes\":\"4245450000000000000000000000\",\"folder\":\"one\",\"name\":\"b.3dz\","
           u"\"path\":\"one%1b.3dz\",\"size\":31,\"text\":\"BEE\"}\n"
           u"{\"bytes\":\"5457004F00000000000000000000\",\"folder\":\"one\",\"name\":"
           u"\"part2.3dz\",\"path\":\"one%1part2.3dz\",\"size\":31,\"text\":\"TWO\"}\n"
           u"{\"bytes\":\"3D312B3100000000000000000000\",\"folder\":\"one\",\"name\":"
           u"\"part10.3dz\",\"path\":\"one%1part10.3dz\",\"size\":31,\"text\":\"=1+1\"}\n"
           u"{\"bytes\":\"544F500000000000000000000000\",\"folder\":\"tree\",\"name\":"
           u"\"top.3dz\",\"path\":\"tree%1top.3dz\",\"size\":31,\"text\":\"TOP\"}\n"_s.arg(
               separator);
    QTest::newRow("files given, each in its folder as given, a name with a dash")
        << QStringList{u"--no-titles"_s, u"--"_s, u"one/b.3dz"_s, u"-5.3dz"_s}
        << u"%1\tb.3dz\tBEE\n.\t-5.3dz\tMINUS\n"_s.arg(TsvPath(u"one"_s));
    QTest::newRow("max depth 0 with -r")
        << QStringList{u"-r"_s, u"--max-depth"_s, u"0"_s, u"--no-titles"_s, u"tree"_s}
        << u"tree\ttop.3dz\tTOP\n"_s;
    // A folder listed from the first as deep as allowed there is listed
    // again from the second for what it asks more: every file once.
    const QString nestB = TsvPath(u"nest/b"_s);
    const QString nestC = TsvPath(u"nest/b/c"_s);
    QTest::newRow("a folder given below another, with a max depth")
        << QStringList{u"-r"_s, u"--max-depth"_s, u"1"_s, u"--no-titles"_s, u"nest"_s, u"nest/b"_s}
        << u"nest\tx.3dz\tEX\n%1\ty.3dz\tWHY\n%2\tz.3dz\tZED\n"_s.arg(nestB, nestC);
    QTest::newRow("the same folders the other way round")
        << QStringList{u"-r"_s, u"--max-depth"_s, u"1"_s, u"--no-titles"_s, u"nest/b"_s, u"nest"_s}
        << u"%1\ty.3dz\tWHY\n%2\tz.3dz\tZED\nnest\tx.3dz\tEX\n"_s.arg(nestB, nestC);
    QTest::newRow("a folder typed with a separator at its end, one between it and a name")
        << QStringList{u"--format"_s, u"json"_s, u"tree/"_s}
        << u"{\"bytes\":\"544F500000000000000000000000\",\"folder\":\"tree%1\",\"name\":"
           u"\"top.3dz\",\"path\":\"tree%1top.3dz\",\"size\":31,\"text\":\"TOP\"}\n"_s.arg(
               separator);
}

// Read one file after the other or many at once, the output is the same.
void ListerTest::formats()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    for (const QString& jobs : {u"1"_s, u"32"_s}) {
        const Run run = List(QStringList{u"--jobs"_s, jobs} + arguments);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, out);
    }
}

void ListerTest::recursionSkipsHiddenFoldersAndLinks()
{
    const Run run = List({u"-r"_s, u"--no-titles"_s, u"tree"_s});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"tree\ttop.3dz\tTOP\n"_s + TsvPath(u"tree/sub"_s) + u"\ts.3dz\tSUB\n");
}

// A bind mount of a folder inside itself: the same folder by another path,
// listed once.
void ListerTest::aFolderReachedTwiceIsListedOnce()
{
#ifdef Q_OS_LINUX
    const QString top = Folder(u"bound"_s);
    QVERIFY(Populate(top, {{"t.3dz", "TOP"}}));
    QVERIFY(Populate(top + u"/a"_s, {{"a.3dz", "AY"}}));
    QVERIFY(QDir().mkpath(top + u"/a/again"_s));
    if (::geteuid() != 0 ||
        QProcess::execute(u"mount"_s, {u"--bind"_s, top, top + u"/a/again"_s}) != 0)
        QSKIP("needs root and bind mounts");
    const auto unmount =
        qScopeGuard([&] { QProcess::execute(u"umount"_s, {top + u"/a/again"_s}); });
    const Run run = List({u"-r"_s, u"--no-titles"_s, u"bound"_s});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, u"bound\tt.3dz\tTOP\nbound/a\ta.3dz\tAY\n"_s);
#else
    QSKIP("bind mounts are Linux's");
#endif
}

void ListerTest::aFolderSwappedDuringTheWalkIsNotEntered_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("reason");
    const QString toLink =
        u"it was replaced by a link after its folder was listed, and is not followed"_s;
    const QString toFolder = u"it was replaced by another folder after its folder was listed"_s;
    QTest::newRow("a link to a folder outside the tree") << true << u"1"_s << toLink;
    QTest::newRow("a folder from outside moved in") << false << u"1"_s << toFolder;
    QTest::newRow("a link, with reads ahead") << true << u"32"_s << toLink;
    QTest::newRow("a folder, with reads ahead") << false << u"32"_s << toFolder;
}

// Someone who can write inside a tree swaps a subfolder, after its parent
// was listed and before the walk enters it, for a link to a folder outside
// the tree or for another folder. A write lease on the parent's first file
// holds the output there, and tells the test when it is: the walk lists
// only a few folders ahead of the one being written, so the last of ten
// subfolders is not yet entered.
void ListerTest::aFolderSwappedDuringTheWalkIsNotEntered()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, link);
    QFETCH(QString, jobs);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tree = dir.filePath(u"tree"_s);
    const QString outside = dir.filePath(u"outside"_s);
    QVERIFY(Populate(tree, {{"a.3dz", "AY"}}));
    QString expected = u"tree\ta.3dz\tAY\n"_s;
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "b" + QByteArray::number(i) + ".3dz";
        QVERIFY(Populate(tree, {{name.constData(), "BEE"}}));
        expected += u"tree\t"_s + QString::fromLatin1(name) + u"\tBEE\n"_s;
    }
    for (int i = 0; i < 9; ++i) {
        const QString folder = u"s%1"_s.arg(i);
        QVERIFY(Populate(tree + u"/"_s + folder, {{"s.3dz", "SUB"}}));
        expected += u"tree/%1\ts.3dz\tSUB\n"_s.arg(folder);
    }
    QVERIFY(Populate(tree + u"/sub"_s, {{"s.3dz", "SUB"}}));
    QVERIFY(Populate(outside, {{"secret.3dz", "SECRET"}}));
    const Fixture::WriteLease lease(QFile::encodeName(tree + u"/a.3dz"_s),
                                    std::chrono::milliseconds(3000));
    if (!lease.Error().isEmpty())
        QSKIP(qPrintable(u"no write lease here: "_s + lease.Error()));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(ORVANEL_LIST),
                  {u"--jobs"_s, jobs, u"-r"_s, u"--no-titles"_s, u"tree"_s});
    QVERIFY(lease.AwaitOpen(std::chrono::milliseconds(20000)));
    const QByteArray sub = QFile::encodeName(tree + u"/sub"_s);
    QCOMPARE(::rename(sub.constData(), QByteArray(sub + ".gone").constData()), 0);
    if (link)
        QCOMPARE(::symlink(QFile::encodeName(outside).constData(), sub.constData()), 0);
    else
        QCOMPARE(::rename(QFile::encodeName(outside).constData(), sub.constData()), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), expected);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             u"orvanel-list: Cannot read the folder “tree/sub”: %1.\n"_s.arg(reason));
#else
    QSKIP("leases as Linux has them");
#endif
}

void ListerTest::aFailingFileIsToldAndTheRunGoesOn()
{
    const QString folder = Folder(u"failing"_s);
    QVERIFY(Populate(folder, {{"a.3dz", "AY"}, {"c.3dz", "CE"}}));
    const QString failing = QDir(folder).filePath(u"b.3dz"_s);
#ifdef Q_OS_WIN
    // Held open with no sharing, it cannot be opened by anyone else.
    QVERIFY(Populate(folder, {{"b.3dz", "BEE"}}));
    const std::wstring path = QDir::toNativeSeparators(failing).toStdWString();
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const auto release = qScopeGuard([held] { CloseHandle(held); });
#else
    const QByteArray unreadable = Fixture::UnreadableFile();
    if (unreadable.isEmpty())
        QSKIP("this system has no file that opens and cannot be read");
    QCOMPARE(::symlink(unreadable.constData(), QFile::encodeName(failing).constData()), 0);
#endif
    for (const QString& jobs : {u"1"_s, u"32"_s}) {
        const Run run = List({u"--jobs"_s, jobs, u"--no-titles"_s, u"failing"_s});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, u"a.3dz\tAY\nc.3dz\tCE\n"_s);
        QVERIFY2(run.err.startsWith(u"orvanel-list: Cannot "_s) &&
                     run.err.contains(Fixture::Shown(u"failing/b.3dz"_s)) &&
                     run.err.count(u'\n') == 1,
                 qPrintable(run.err));
        // JSON keeps the file, with its error, in its place, and a folder
        // that could not be read, between the files of the others.
        const Run json = List(
            {u"--jobs"_s, jobs, u"--format"_s, u"json"_s, u"failing"_s, u"nowhere"_s, u"one"_s});
        QCOMPARE(json.status, 1);
        const QStringList records = json.out.split(u'\n');
        QCOMPARE(records.size(), 9);
        QVERIFY2(records[0].contains(u"\"name\":\"a.3dz\""_s), qPrintable(json.out));
        QVERIFY2(records[1].contains(u"\"error\":\"Cannot "_s), qPrintable(json.out));
        QCOMPARE(
            records[3],
            u"{\"error\":\"Cannot read the folder “nowhere”: %1.\",\"folder\":\"nowhere\"}"_s.arg(
                Fixture::MissingFolderReason()));
        QVERIFY2(records[4].contains(u"\"name\":\"A.3DZ\""_s), qPrintable(json.out));
    }
}

namespace {

#ifdef Q_OS_UNIX
// A file's bytes, by its native name.
QByteArray Bytes(const QByteArray& path)
{
    QByteArray bytes;
    if (std::FILE* file = std::fopen(path.constData(), "rb")) {
        char buffer[4096];
        for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, qsizetype(got));
        std::fclose(file);
    }
    return bytes;
}

// The names of a folder's entries, as bytes.
QSet<QByteArray> Names(const QByteArray& folder)
{
    QSet<QByteArray> names;
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(QByteArray(entry->d_name));
        ::closedir(listing);
    }
    return names;
}
#endif

// Every file of a folder and its bytes.
QMap<QString, QByteArray> Contents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::System)) {
        QFile file(entry.filePath());
        contents[entry.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
    }
    return contents;
}

} // namespace

void ListerTest::outputToAFile()
{
    const QString file = m_dir.filePath(u"out.tsv"_s);
    const Run run = List({u"--no-titles"_s, u"-o"_s, file, u"one"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             QByteArray("A.3DZ\tAY,\"q\"\nb.3dz\tBEE\npart2.3dz\tTWO\npart10.3dz\t=1+1\n"));
    // The output is made only once the walk is done: given again under
    // another spelling, it is a file that is not there yet.
    const Run itself = List({u"-o"_s, u"fresh.tsv"_s, u"./fresh.tsv"_s});
    QCOMPARE(itself.status, 1);
    QVERIFY2(itself.err.contains(u"fresh.tsv"_s), qPrintable(itself.err));
    QFile fresh(m_dir.filePath(u"fresh.tsv"_s));
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.readAll(), QByteArray("3dz/ter file\tTPC file in header\n"));
#ifdef Q_OS_UNIX
    // A file of other names too (a model of a folder not listed, say): the
    // new output takes its place under the name given, and the other name
    // keeps its bytes; a link is followed to the file it leads to.
    const QByteArray linked = QFile::encodeName(m_dir.filePath(u"linked.tsv"_s));
    QCOMPARE(::link(QFile::encodeName(file).constData(), linked.constData()), 0);
    const QByteArray before = Bytes(QFile::encodeName(file));
    const Run again = List({u"--no-titles"_s, u"-o"_s, QFile::decodeName(linked), u"tree"_s});
    QCOMPARE(again.err, QString());
    QCOMPARE(again.status, 0);
    QCOMPARE(Bytes(linked), QByteArray("top.3dz\tTOP\n"));
    QCOMPARE(Bytes(QFile::encodeName(file)), before);
    const QByteArray symbolic = QFile::encodeName(m_dir.filePath(u"symbolic.tsv"_s));
    QCOMPARE(::symlink("linked.tsv", symbolic.constData()), 0);
    QCOMPARE(List({u"--no-titles"_s, u"-o"_s, QFile::decodeName(symbolic), u"one"_s}).status, 0);
    QCOMPARE(Bytes(linked), before);
#endif
}

// A run that cannot write its whole output leaves the file of before as it
// was, and nothing beside it.
void ListerTest::aFailedWriteLeavesTheFileOfBefore()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString small = dir.filePath(u"small"_s);
    QVERIFY(QDir().mkpath(small));
    if (QProcess::execute(u"mount"_s,
                          {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=64k"_s, u"tmpfs"_s, small}) != 0)
        QSKIP("no tmpfs of its own here (it needs root)");
    const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_s, {small}); });
    const QByteArray out = QFile::encodeName(small) + "/out.tsv";
    QVERIFY(Fixture::WriteBytes(out, "OLD LISTING\n"));
    // The folder's listing is larger than the room left.
    QList<std::pair<QByteArray, QByteArray>> files;
    for (int i = 0; i < 3000; ++i)
        files.push_back({"a rather long model name, number " + QByteArray::number(i) + ".3dz",
                         "TPC-" + QByteArray::number(i)});
    QVERIFY(Populate(dir.filePath(u"big"_s), files));
    const Run run = List({u"-o"_s, QFile::decodeName(out), dir.filePath(u"big"_s)});
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.startsWith(u"orvanel-list: Cannot write the output"_s), qPrintable(run.err));
    QCOMPARE(Bytes(out), QByteArray("OLD LISTING\n"));
    QCOMPARE(Names(QFile::encodeName(small) + '/'), (QSet<QByteArray>{"out.tsv"}));
#else
    QSKIP("a small file system as Linux mounts it");
#endif
}

// A workbook goes to its file alone, and only once the walk is done: a
// file of other names that is among those listed is met before it is made.
void ListerTest::aWorkbookToAFile()
{
#ifndef ORVANEL_XLSX
    QSKIP("this build writes no workbook");
#else
    const QString file = m_dir.filePath(u"out.xlsx"_s);
    const Run run = List({u"--format"_s, u"xlsx"_s, u"-o"_s, file, u"-r"_s, u"one"_s, u"tree"_s});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString());
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(4) == QByteArray("PK\x03\x04"));
#ifdef Q_OS_UNIX
    written.seek(0);
    const QByteArray book = written.readAll();
    const QString model = Folder(u"tree/sub/model.3dz"_s);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(model).constData()), 0);
    const auto unlink = qScopeGuard([&model] { QFile::remove(model); });
    const Run again = List({u"--format"_s, u"xlsx"_s, u"-o"_s, file, u"-r"_s, u"tree"_s});
    QCOMPARE(again.status, 2);
    QVERIFY2(again.err.contains(u"one of the files to be listed"_s), qPrintable(again.err));
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), book);
#endif
#endif
}

#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
namespace {

QList<int> Range(int first, int last)
{
    QList<int> range;
    for (int i = first; i <= last; ++i)
        range << i;
    return range;
}

QString Rows(const QList<int>& files)
{
    QString rows;
    for (const int i : files)
        rows += u"f%1.3dz\tTPC-%1\n"_s.arg(i, 3, 10, QChar(u'0'));
    return rows;
}

// Waits until the file system has seen `files` opens while its slow file
// is held.
bool AwaitOpenedBeforeGo(const Fixture::TestFs& fs, int files)
{
    for (int wait = 0; wait < 2000; ++wait) {
        if (fs.Seen().openedBeforeGo.size() >= files)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace
#endif

void ListerTest::theOutputIsNeverAFileListed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("-o a model of the folder listed")
        << QStringList{u"-o"_s, u"b.3dz"_s, u"."_s} << u"The output “b.3dz” ends in .3dz"_s;
    QTest::newRow("the shell's slip: -o *.3dz")
        << QStringList{u"-o"_s, u"b.3dz"_s, u"c.3dz"_s} << u"The output “b.3dz” ends in .3dz"_s;
    QTest::newRow("--output=, in another letter case")
        << QStringList{u"--output=C.3DZ"_s, u"."_s} << u"The output “C.3DZ” ends in .3dz"_s;
    QTest::newRow("-oFILE") << QStringList{u"-ob.3dz"_s, u"c.3dz"_s}
                            << u"The output “b.3dz” ends in .3dz"_s;
#ifdef Q_OS_WIN
    QTest::newRow("a name that Windows takes for a .3dz")
        << QStringList{u"-o"_s, u"b.3dz. "_s, u"."_s} << u"The output “b.3dz. ” ends in .3dz"_s;
#endif
    QTest::newRow("the file given") << QStringList{u"-o"_s, u"notes.txt"_s, u"notes.txt"_s}
                                    << u"The output “notes.txt” is also given as a file to list."_s;
    QTest::newRow("a file given that is not there yet, by the output's name")
        << QStringList{u"-o"_s, u"new.tsv"_s, u"new.tsv"_s}
        << u"The output “new.tsv” is also given as a file to list."_s;
#ifdef Q_OS_UNIX
    QTest::newRow("the file given, by another name")
        << QStringList{u"-o"_s, u"hard.txt"_s, u"notes.txt"_s}
        << u"The output “hard.txt” is “notes.txt”, one of the files"_s;
    QTest::newRow("a model by another name, in a folder listed")
        << QStringList{u"-o"_s, u"other-name.tsv"_s, u"."_s}
        << u"The output “other-name.tsv” is “./c.3dz”, one of the files"_s;
    QTest::newRow("a link to a model not there yet, which the output would make")
        << QStringList{u"-o"_s, u"dangling.tsv"_s, u"."_s}
        << u"The output “dangling.tsv” is a link to the .3dz file “new.3dz”"_s;
    QTest::newRow("a link in a folder listed, to the output")
        << QStringList{u"-o"_s, u"notes.txt"_s, u"sub"_s}
        << u"The output “notes.txt” is “sub/link.3dz”, one of the files"_s;
    QTest::newRow("a link to a model") << QStringList{u"-o"_s, u"listing.tsv"_s, u"."_s}
                                       << u"The output “listing.tsv” is a link to the .3dz file"_s;
#endif
}

// An output that would land on a file to be listed is a usage error, and
// every file stays as it was.
void ListerTest::theOutputIsNeverAFileListed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Populate(dir.path(), {{"b.3dz", "BEE"}, {"c.3dz", "SEE"}, {"notes.txt", "NOTES"}}));
#ifdef Q_OS_UNIX
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArray notes = root + "notes.txt";
    const QByteArray hard = root + "hard.txt";
    const QByteArray link = root + "listing.tsv";
    QCOMPARE(::link(notes.constData(), hard.constData()), 0);
    QCOMPARE(::symlink("b.3dz", link.constData()), 0);
    const QByteArray model = root + "c.3dz";
    const QByteArray otherName = root + "other-name.tsv";
    QCOMPARE(::link(model.constData(), otherName.constData()), 0);
    const QByteArray dangling = root + "dangling.tsv";
    QCOMPARE(::symlink("new.3dz", dangling.constData()), 0);
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const QByteArray inSub = root + "sub/link.3dz";
    QCOMPARE(::symlink("../notes.txt", inSub.constData()), 0);
#endif
    const QMap<QString, QByteArray> before = Contents(dir.path());
    const QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System);
    for (const QString& jobs : {u"1"_s, u"32"_s}) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ORVANEL_LIST), QStringList{u"--jobs"_s, jobs} + arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(err.startsWith(u"orvanel-list: "_s + says), qPrintable(err));
        QVERIFY2(err.endsWith(u" See “orvanel-list --help”.\n"_s), qPrintable(err));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(Contents(dir.path()), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System), names);
    }
}

void ListerTest::everyArgumentIsItsOwnBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("output");
    // Two names that are not UTF-8 and decode alike, and one in Latin-1.
    const QByteArray input = "\xfe.tsv";
    const QByteArray other = "\xfd.tsv";
    const QByteArray latin = "caf\xe9.tsv";
    QTest::newRow("-o FILE, then the file to list after --")
        << QList<QByteArray>{"-o", other, "--", input} << other;
    QTest::newRow("the file to list, then -o FILE")
        << QList<QByteArray>{input, "-o", other} << other;
    QTest::newRow("--output FILE") << QList<QByteArray>{"--output", other, input} << other;
    QTest::newRow("--output=FILE") << QList<QByteArray>{"--output=" + latin, input} << latin;
    QTest::newRow("-oFILE") << QList<QByteArray>{"-o" + latin, input} << latin;
}

// Each argument is taken as the bytes it is, in every form an option takes:
// the file listed is the one named, and the output goes where it was asked.
void ListerTest::everyArgumentIsItsOwnBytes()
{
#ifdef Q_OS_UNIX
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto removeAll = qScopeGuard([&dir] {
        QProcess::execute(u"rm"_s, {u"-rf"_s, dir.path()});
    });
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArray model = Fixture::HeaderFileBytes("THE-MODEL");
    QVERIFY(Fixture::WriteBytes(root + "\xfe.tsv", model));
    const Run run = ListBytes(QList<QByteArray>{"--no-titles"} + arguments, dir.path());
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(Bytes(root + output), QByteArray("\\xFE.tsv\tTHE-MODEL\n"));
    QCOMPARE(Bytes(root + "\xfe.tsv"), model);
    // No file but those two: nothing written under a name of its own.
    QCOMPARE(Names(root), (QSet<QByteArray>{output, "\xfe.tsv"}));
#else
    QSKIP("arguments as bytes are Unix's");
#endif
}

void ListerTest::threadsRefusedSlowItDown_data()
{
    QTest::addColumn<int>("processes");
    QTest::newRow("no thread at all") << 1;
    QTest::newRow("a few threads") << 4;
}

// Under a limit of processes, --jobs 64 makes the threads it can, or none,
// and lists the same as --jobs 1.
void ListerTest::threadsRefusedSlowItDown()
{
#ifdef Q_OS_LINUX
    QFETCH(int, processes);
    if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty())
        QSKIP("no prlimit here");
    // The limit counts a user's processes, and root is not held to it: as
    // root the lister runs as nobody, in a folder that nobody can read.
    QTemporaryDir dir(u"/tmp/orvanel-nproc-XXXXXX"_s);
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    QList<std::pair<QByteArray, QByteArray>> files;
    for (int i = 0; i < 300; ++i)
        files.push_back({"m" + QByteArray::number(i) + ".3dz", "TPC-" + QByteArray::number(i)});
    QVERIFY(Populate(dir.path(), files));
    const Run serial = List({u"--jobs"_s, u"1"_s, dir.path()});
    QCOMPARE(serial.status, 0);
    QStringList command;
    if (::geteuid() == 0)
        command << u"setpriv"_s << u"--reuid=65534"_s << u"--regid=65534"_s << u"--clear-groups"_s;
    command << u"prlimit"_s << u"--nproc=%1"_s.arg(processes) << QStringLiteral(ORVANEL_LIST)
            << u"--jobs"_s << u"64"_s << dir.path();
    QProcess process;
    // A sanitizer's leak check at exit needs a thread of its own, which the
    // limit refuses it as well.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s,
                       environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    process.setProcessEnvironment(environment);
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), serial.out);
#else
    QSKIP("process limits as Linux has them");
#endif
}

// With few descriptors and a slow file system, --jobs 64 opens no more
// files than the limit leaves room for, and every file is read.
void ListerTest::fewDescriptorsFailNoFile()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty())
        QSKIP("no prlimit here");
    constexpr int count = 300;
    constexpr int descriptors = 32;
    const Fixture::TestFs fs({count, -1, -1, std::chrono::milliseconds(20)});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    QProcess process;
    process.start(u"prlimit"_s, {u"--nofile=%1"_s.arg(descriptors), QStringLiteral(ORVANEL_LIST),
                                 u"--jobs"_s, u"64"_s, u"--no-titles"_s, fs.Path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), Rows(Range(0, count - 1)));
    const int mostOpen = fs.Seen().mostOpen;
    QVERIFY2(mostOpen >= 2 && mostOpen < descriptors, qPrintable(QString::number(mostOpen)));
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

// Folders of every size, each with empty subfolders, under a limit that
// leaves a few descriptors beside those the walk's levels hold: folders
// listed ahead must leave the readers room, on every run.
void ListerTest::aTreeUnderFewDescriptorsFailsNoFile()
{
#ifdef Q_OS_LINUX
    if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty())
        QSKIP("no prlimit here");
#ifdef ORVANEL_SANITIZED
    // The sanitizers' checks open descriptors of their own (a pipe to test
    // memory with), which so low a limit leaves them no room for.
    QSKIP("the sanitizers need descriptors of their own below this limit");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int folder = 0;
    for (const int files : {0, 1, 2, 3, 5, 9, 17, 65, 130, 4, 0, 40}) {
        const QString path = dir.filePath(u"m%1"_s.arg(folder++, 2, 10, QChar(u'0')));
        QList<std::pair<QByteArray, QByteArray>> contents;
        for (int i = 0; i < files; ++i)
            contents.push_back({"f" + QByteArray::number(i) + ".3dz", "F" + QByteArray::number(i)});
        QVERIFY(Populate(path, contents));
        for (int empty = 0; empty < 3; ++empty)
            QVERIFY(QDir(path).mkdir(u"e%1"_s.arg(empty)));
    }
    const Run all = List({u"-r"_s, u"--no-titles"_s, dir.path()});
    QCOMPARE(all.status, 0);
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        process.start(u"prlimit"_s, {u"--nofile=12"_s, QStringLiteral(ORVANEL_LIST), u"-r"_s,
                                     u"--no-titles"_s, dir.path()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), all.out);
    }
#else
    QSKIP("prlimit as Linux has it");
#endif
}

// A job started in the background has SIGINT ignored, and keeps it so:
// the user's Ctrl+C in the foreground does not cut its output.
void ListerTest::anInterruptIgnoredAtStartStaysIgnored()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    constexpr int count = 50;
    const Fixture::TestFs fs({count, 10, -1, {}});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    QProcess process;
    process.start(u"/bin/sh"_s, {u"-c"_s, u"trap '' INT; exec \"$0\" --no-titles \"$1\""_s,
                                 QStringLiteral(ORVANEL_LIST), fs.Path()});
    QVERIFY(AwaitOpenedBeforeGo(fs, count));
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(!process.waitForFinished(300));
    fs.Go();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), Rows(Range(0, count - 1)));
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

void ListerTest::aFailedWriteIsSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toStandardOutput");
    const QString full = FullDisk();
    QTest::newRow("a listing to a full disk") << QStringList{u"one"_s} << true;
    QTest::newRow("--help to a full disk") << QStringList{u"--help"_s} << true;
    QTest::newRow("--version to a full disk") << QStringList{u"--version"_s} << true;
    QTest::newRow("--output on a full disk") << QStringList{u"-o"_s, full, u"one"_s} << false;
#ifdef ORVANEL_XLSX
    QTest::newRow("a workbook on a full disk")
        << QStringList{u"--format"_s, u"xlsx"_s, u"-o"_s, full, u"one"_s} << false;
#endif
}

// A write that fails is said on stderr, in one line, with a status of its
// own, never taken for "some files could not be read" or for success.
void ListerTest::aFailedWriteIsSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, toStandardOutput);
#ifndef Q_OS_WIN
    // (Wine does not tell that its Z:\dev\full exists, but writes to it.)
    if (!QFile::exists(u"/dev/full"_s))
        QSKIP("no /dev/full here");
#endif
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    if (toStandardOutput)
        process.setStandardOutputFile(FullDisk());
    process.start(QStringLiteral(ORVANEL_LIST), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 4);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.startsWith(u"orvanel-list: Cannot write the output"_s) &&
                 err.endsWith(SystemErrorText(ENOSPC) + u".\n"_s) && err.count(u'\n') == 1,
             qPrintable(err));
}

void ListerTest::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::newRow("all read") << QStringList{u"one"_s} << 0 << QString();
    QTest::newRow("a folder that is not there")
        << QStringList{u"one"_s, u"nowhere"_s} << 1
        << u"orvanel-list: Cannot read the folder “nowhere”: %1.\n"_s.arg(
               Fixture::MissingFolderReason());
    QTest::newRow("an unknown format")
        << QStringList{u"--format"_s, u"xml"_s} << 2
        << u"orvanel-list: Unknown format “xml”: tsv, csv, json or xlsx. See “orvanel-list --help”.\n"_s;
#ifdef ORVANEL_XLSX
    QTest::newRow("a workbook without a file to write it to")
        << QStringList{u"--format"_s, u"xlsx"_s, u"one"_s} << 2
        << u"orvanel-list: --format xlsx needs --output FILE: a workbook is a file, not text for "
           u"a terminal or a pipe. See “orvanel-list --help”.\n"_s;
#else
    QTest::newRow("a workbook, which this build does not write")
        << QStringList{u"--format"_s, u"xlsx"_s, u"-o"_s, u"out.xlsx"_s, u"one"_s} << 2
        << u"orvanel-list: This build of orvanel-list writes no xlsx workbook: --format csv is "
           u"for spreadsheets. See “orvanel-list --help”.\n"_s;
#endif
    QTest::newRow("an unknown option")
        << QStringList{u"--bogus"_s} << 2
        << u"orvanel-list: Unknown option “bogus”. See “orvanel-list --help”.\n"_s;
}

void ListerTest::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    const Run run = List(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.err, err);
}

void ListerTest::closedOutputEndsQuietly()
{
#ifdef Q_OS_UNIX
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    shell.start(u"sh"_s,
                {u"-c"_s, u"\"$0\" -r one tree | head -1"_s, QStringLiteral(ORVANEL_LIST)});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()),
             u"Folder\t3dz/ter file\tTPC file in header\n"_s);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()), QString());
#else
    QSKIP("needs a shell's pipe");
#endif
}

// Ctrl+C in the middle of a long run, while the lister waits for its reader
// to take a block of output: what was written ends with a whole line, and
// the run ends as an interrupted program, before its end.
void ListerTest::interruptLeavesWholeLines()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
#ifdef Q_OS_WIN
    // The lister shares this console, in a process group of its own, which
    // Ctrl+C does not reach: Ctrl+Break, the console's other interrupt, does.
    // (Wine gives a test run without a terminal no console.)
    if (!GetConsoleWindow() && !AllocConsole())
        QSKIP("no console to interrupt from");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int count = 20000;
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArray bytes = Fixture::HeaderFileBytes("TPC-A-LONG-ONE");
    for (int i = 0; i < count; ++i) {
        const QByteArray name = root + "a model with a long name, to fill the output, number " +
                                QByteArray::number(i) + ".3dz";
        QVERIFY(Fixture::WriteBytes(name, bytes));
    }
    QProcess process;
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
#endif
    process.start(QStringLiteral(ORVANEL_LIST), {dir.path()});
    QVERIFY(process.waitForStarted());
#ifdef Q_OS_LINUX
    // Nothing is read from the pipe until the lister waits in a write.
    const QString wchan = u"/proc/%1/wchan"_s.arg(process.processId());
    for (int wait = 0; wait < 500; ++wait) {
        QFile state(wchan);
        if (state.open(QIODevice::ReadOnly) && state.readAll().startsWith("pipe_write"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
#else
    QVERIFY(process.waitForReadyRead(60000));
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(process.processId())));
#endif
    QVERIFY(process.waitForFinished(60000));
#ifdef Q_OS_LINUX
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGINT);
#else
    // The C runtime's end for SIGINT.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 3);
#endif
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY(out.startsWith("3dz/ter file\tTPC file in header\n"));
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> lines = out.chopped(1).split('\n');
    QVERIFY2(lines.size() < count + 1, qPrintable(QString::number(lines.size())));
    // The files' lines, in order from the first, with none left out.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray expected = "a model with a long name, to fill the output, number " +
                                    QByteArray::number(i - 1) + ".3dz\tTPC-A-LONG-ONE";
        QCOMPARE(lines[i], expected);
    }
#else
    QSKIP("interrupts as Linux and Windows send them");
#endif
}

// Output to a reader that takes no more (a pager held): the first Ctrl+C
// waits for the line being written, which never ends; a second one ends
// the run at once, as an interrupted program.
void ListerTest::aSecondInterruptEndsAStalledRun()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArray bytes = Fixture::HeaderFileBytes("TPC-A-LONG-ONE");
    for (int i = 0; i < 3000; ++i) {
        QFile file(QFile::decodeName(root + "a model with a name long enough to fill a pipe " +
                                     QByteArray::number(i) + ".3dz"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    int output[2];
    QCOMPARE(::pipe2(output, O_CLOEXEC), 0);
    const auto closeRead = qScopeGuard([&] { ::close(output[0]); });
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QByteArray program = ORVANEL_LIST;
    QByteArray folder = QFile::encodeName(dir.path());
    char* argv[] = {program.data(), folder.data(), nullptr};
    pid_t child = 0;
    QCOMPARE(posix_spawn(&child, program.constData(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    const auto reaped = [&](int& status, std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        do {
            if (::waitpid(child, &status, WNOHANG) == child)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    };
    const auto killAtEnd = qScopeGuard([&] {
        int status = 0;
        if (!reaped(status, std::chrono::milliseconds(0))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    });
    // Until the pipe is full, its bytes unchanged over three looks: the run
    // then waits in a write (the output is several times what a pipe holds).
    int queued = 0;
    int before = -1;
    for (int same = 0, round = 0; same < 3 && round < 600; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(::ioctl(output[0], FIONREAD, &queued), 0);
        same = queued == before && queued >= 32768 ? same + 1 : 0;
        before = queued;
    }
    QVERIFY2(queued >= 32768, qPrintable(QString::number(queued)));
    int status = 0;
    QCOMPARE(::kill(child, SIGINT), 0);
    QVERIFY(!reaped(status, std::chrono::milliseconds(300)));
    QCOMPARE(::kill(child, SIGINT), 0);
    QVERIFY(reaped(status, std::chrono::seconds(20)));
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGINT);
#else
    QSKIP("signals and pipes as Linux has them");
#endif
}

// One file of a folder whose reads do not answer (a file server that is
// slow, a disk that retries): the files after it are read meanwhile, never
// more than --jobs at once, and its line keeps its place.
void ListerTest::aSlowFileHoldsItsPlaceNotTheReadsAfterIt()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    constexpr int jobs = 8;
    constexpr int count = 100;
    const Fixture::TestFs fs({count, 10, -1, {}});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    QProcess process;
    process.start(QStringLiteral(ORVANEL_LIST),
                  {u"--jobs"_s, QString::number(jobs), u"--no-titles"_s, fs.Path()});
    // Every other file is opened while the slow one holds its thread.
    QVERIFY(AwaitOpenedBeforeGo(fs, count));
    fs.Go();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), Rows(Range(0, count - 1)));
    const int mostOpen = fs.Seen().mostOpen;
    QVERIFY2(mostOpen >= 2 && mostOpen <= jobs, qPrintable(QString::number(mostOpen)));
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

void ListerTest::interruptWhileAFileIsSlow_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("the files after it read meanwhile") << 32;
    QTest::newRow("one file at a time") << 1;
}

// Ctrl+C while a file is slow (and, with more than one job, the files
// after it are read): the output has the lines of the files before it, in
// order, at once, and the run ends there.
void ListerTest::interruptWhileAFileIsSlow()
{
#if defined(Q_OS_LINUX) && defined(ORVANEL_TESTFS)
    QFETCH(int, jobs);
    constexpr int slow = 10;
    constexpr int count = 200;
    const Fixture::TestFs fs({count, slow, -1, {}});
    if (!fs.Error().isEmpty())
        QSKIP(qPrintable(fs.Error()));
    QProcess process;
    process.start(QStringLiteral(ORVANEL_LIST), {u"--jobs"_s, QString::number(jobs), fs.Path()});
    QVERIFY(AwaitOpenedBeforeGo(fs, jobs > 1 ? count : slow + 1));
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // The lines come while the slow file's read still has not answered.
    const QString expected = u"3dz/ter file\tTPC file in header\n"_s + Rows(Range(0, slow - 1));
    QString out;
    while (out.size() < expected.size() && process.waitForReadyRead(20000))
        out += QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(out, expected);
    // The process is gone once the file system answers that read.
    fs.Go();
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), SIGINT);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
#else
    QSKIP("needs the tests' FUSE file system");
#endif
}

// A run of more than a second tells on a terminal how far it is, on one
// line that it clears at the end, and tells nothing where stderr is not a
// terminal. A write lease on one file holds the run for a while.
void ListerTest::progressOnATerminalOnly()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Populate(dir.path(), {{"a.3dz", "AY"}, {"b.3dz", "BEE"}, {"c.3dz", "SEE"}}));
    const QByteArray slow = QFile::encodeName(dir.filePath(u"b.3dz"_s));
    const auto run = [&](bool terminal) {
        struct Result
        {
            QByteArray out;
            QByteArray err;
            QByteArray terminal;
            bool finished = false;
            QString skipped;
        } result;
        const Fixture::WriteLease lease(slow, std::chrono::milliseconds(1500));
        if (!lease.Error().isEmpty()) {
            result.skipped = u"no write lease here: "_s + lease.Error();
            return result;
        }
        int master = -1;
        int slave = -1;
        if (terminal) {
            master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master != -1 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
                slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        QProcess process;
        if (terminal) {
            process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
        }
        process.start(QStringLiteral(ORVANEL_LIST), {dir.path()});
        result.finished = process.waitForFinished(30000);
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        if (terminal) {
            ::close(slave);
            char buffer[4096];
            for (ssize_t got = 0; (got = ::read(master, buffer, sizeof buffer)) > 0;)
                result.terminal.append(buffer, got);
            ::close(master);
        }
        return result;
    };
    const QByteArray rows = "3dz/ter file\tTPC file in header\na.3dz\tAY\nb.3dz\tBEE\nc.3dz\tSEE\n";

    const auto onTerminal = run(true);
    if (!onTerminal.skipped.isEmpty())
        QSKIP(qPrintable(onTerminal.skipped));
    QVERIFY(onTerminal.finished);
    QCOMPARE(onTerminal.out, rows);
    // The terminal's own line discipline may turn a line break into CR LF.
    QVERIFY2(onTerminal.terminal.contains("\r1 folder, 3 files read\033[K"),
             onTerminal.terminal.constData());
    QVERIFY2(onTerminal.terminal.endsWith("\r\033[K"), onTerminal.terminal.constData());

    const auto onPipe = run(false);
    QVERIFY(onPipe.finished);
    QCOMPARE(onPipe.out, rows);
    QCOMPARE(onPipe.err, QByteArray());
#else
    QSKIP("terminals and leases as Linux has them");
#endif
}

// With its output on the same terminal, the progress line is taken off
// before each output line and drawn again after it: no line of the table
// is written behind the progress line. The first folder is held by a lease
// past the second in which the progress line starts.
void ListerTest::progressAndOutputShareATerminal()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Populate(dir.filePath(u"a"_s), {{"a.3dz", "AY"}, {"b.3dz", "BEE"}}));
    QVERIFY(Populate(dir.filePath(u"c"_s), {{"c.3dz", "SEE"}, {"d.3dz", "DEE"}}));
    const Fixture::WriteLease lease(QFile::encodeName(dir.filePath(u"a/b.3dz"_s)),
                                    std::chrono::milliseconds(1500));
    if (!lease.Error().isEmpty())
        QSKIP(qPrintable(u"no write lease here: "_s + lease.Error()));
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(master != -1 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(slave != -1);
    QProcess process;
    process.setChildProcessModifier([slave] {
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    process.start(QStringLiteral(ORVANEL_LIST), {u"--no-titles"_s, u"-r"_s, dir.path()});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    ::close(slave);
    QByteArray screen;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, got);
    ::close(master);
    const QByteArray progress = "\r2 folders, 2 files read\033[K";
    QVERIFY2(screen.contains(progress), screen.constData());
    // Each time the line is drawn, what comes next is the line's own erase
    // or its drawing again, never a row.
    for (qsizetype at = screen.indexOf("files read\033[K"); at != -1;
         at = screen.indexOf("files read\033[K", at + 1)) {
        const QByteArray next = screen.mid(at + qsizetype(sizeof "files read\033[K") - 1, 1);
        QVERIFY2(next.isEmpty() || next == "\r", screen.constData());
    }
    QVERIFY2(screen.endsWith("\r\033[K"), screen.constData());
    QVERIFY2(screen.contains("c.3dz\tSEE\r\n"), screen.constData());
#else
    QSKIP("terminals and leases as Linux has them");
#endif
}

// The lister and the window's scan give the same rows for the same folder.
void ListerTest::sameRowsAsTheWindow()
{
    Grid grid;
    FileList files;
    qint16 standardRowHeight = 0;
    files.SetNativePath(Fixture::Native(Folder(u"one"_s)));
    ShowHeaders(grid, files, standardRowHeight);
    QString rows;
    for (int row = 0; row < grid.Rows(); ++row)
        rows += grid.TextMatrix(row, 0) + u'\t' + grid.TextMatrix(row, 1) + u'\n';
    const Run run = List({u"one"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, rows);
}

// Files named as Windows names its devices, as a Linux disk or a Samba share
// can hold them, are read as the files they are, by the lister and by the
// window. Under Wine they are made from the Linux side before the suite.
void ListerTest::namesWindowsTakesForDevices()
{
    const QStringList devices{u"aux"_s, u"com1"_s, u"CON"_s, u"lpt1"_s, u"nul"_s, u"prn"_s};
    QString folder = qEnvironmentVariable("ORVANEL_COUNT_FOLDERS");
    if (folder.isEmpty()) {
        folder = Folder(u"device-names"_s);
        for (const QString& device : devices)
            QVERIFY(Fixture::Populate(
                folder, {{(device + u".3dz"_s).toUtf8(), (u"HDR-"_s + device).toUtf8()}}));
    } else {
        folder += u"\\device-names"_s;
    }
    QString rows;
    for (const QString& device : devices)
        rows += device + u".3dz\tHDR-"_s + device + u'\n';
    const Run run = List({u"--no-titles"_s, folder});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, rows);

    Grid grid;
    FileList files;
    qint16 standardRowHeight = 0;
    files.SetNativePath(Fixture::Native(folder));
    ShowHeaders(grid, files, standardRowHeight);
    QString shown;
    for (int row = 1; row < grid.Rows(); ++row)
        shown += grid.TextMatrix(row, 0) + u'\t' + grid.TextMatrix(row, 1) + u'\n';
    QCOMPARE(shown, rows);
}

// An entry whose type the listing cannot check is listed, so that reading
// it says why it fails, unless it is plainly not there (a link to nothing, a
// path through a file). Run as nobody, with setpriv, for whom a folder of
// root's without permissions cannot be entered: real permissions, end to end.
void ListerTest::uncheckableEntriesAreListed()
{
#ifdef Q_OS_LINUX
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv, to be nobody");
    QTemporaryDir dir(u"/tmp/orvanel-nobody-XXXXXX"_s);
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    QCOMPARE(::chmod(root.constData(), 0755), 0);
    QCOMPARE(::mkdir(QByteArray(root + "/closed").constData(), 0700), 0);
    QVERIFY(Populate(dir.filePath(u"closed"_s), {{"inside.3dz", "IN"}}));
    QVERIFY(Populate(dir.path(), {{"open.3dz", "OPEN"}}));
    QCOMPARE(::chmod(QByteArray(root + "/open.3dz").constData(), 0644), 0);
    for (const auto& [target, link] : {std::pair{"closed/inside.3dz", "/behind closed.3dz"},
                                       std::pair{"nowhere.3dz", "/dangling.3dz"},
                                       std::pair{"open.3dz/x", "/through a file.3dz"}})
        QCOMPARE(::symlink(target, QByteArray(root + link).constData()), 0);
    QProcess process;
    process.start(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                            QStringLiteral(ORVANEL_LIST), u"--no-titles"_s, dir.path()});
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(out, u"open.3dz\tOPEN\n"_s);
    QCOMPARE(err, u"orvanel-list: Cannot open “%1/behind closed.3dz”: %2.\n"_s.arg(
                      dir.path(), SystemErrorText(EACCES)));
#else
    QSKIP("needs Linux's permissions and setpriv");
#endif
}

void ListerTest::versionAndHelp_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("says");
    const QString version = QStringLiteral(ORVANEL_VERSION);
    QTest::newRow("orvanel --version")
        << QStringLiteral(ORVANEL_APP) << u"--version"_s << u"Orvanel "_s + version + u'\n';
    QTest::newRow("orvanel --help") << QStringLiteral(ORVANEL_APP) << u"--help"_s
                                    << u"It opens in FOLDER as if started there"_s;
    QTest::newRow("orvanel-list --version")
        << QStringLiteral(ORVANEL_LIST) << u"--version"_s << u"orvanel-list "_s + version + u'\n';
    QTest::newRow("orvanel-list --help")
        << QStringLiteral(ORVANEL_LIST) << u"--help"_s << u"links to folders are not followed"_s;
    QTest::newRow("orvanel-list --help-all, which --help offers")
        << QStringLiteral(ORVANEL_LIST) << u"--help-all"_s << u"4 when the output"_s;
}

// Both programs answer --version and --help and exit, with no window.
void ListerTest::versionAndHelp()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, says);
    QProcess process;
    process.start(program, {argument});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString out =
        QString::fromUtf8(process.readAllStandardOutput()).replace(u"\r\n"_s, u"\n"_s);
    QVERIFY2(argument == u"--version" ? out == says : out.contains(says), qPrintable(out));
}

// `orvanel -- -v` opens the window in the folder named -v: the program
// neither prints its version nor aborts making the window without one.
void ListerTest::afterTwoDashesAnOptionIsAFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"-v"_s));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(ORVANEL_APP), {u"--"_s, u"-v"_s});
    QVERIFY(process.waitForStarted());
    QVERIFY2(!process.waitForFinished(3000), process.readAllStandardError().constData());
    process.kill();
    process.waitForFinished();
    QVERIFY(!process.readAllStandardOutput().contains("Orvanel "));
}

QTEST_MAIN(ListerTest)
#include "tst_lister.moc"
