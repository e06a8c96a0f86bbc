// Whatever a folder holds, the window shows the right table or a message that
// names the file or folder and the reason, and goes on; it never hangs, never
// leaves an earlier scan's text in the table, and never writes anything.
// Every odd entry is made here, in temporary folders, in ways that hold when
// the tests run as root.

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "dirlist.h"
#include "dirmodel.h"
#include "filelistbox.h"
#include "fixture.h"
#include "folderlisting.h"
#include "form1.h"
#include "grid.h"
#include "gridmodel.h"
#include "headerfile.h"
#include "opener.h"
#include "windowtest.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Fixture::Cells;
using Fixture::Join;
using Fixture::Native;
using Fixture::Populate;
using Fixture::Shown;
using Fixture::titles;
using WindowTest::MessageCatcher;

// The cells of a row the scan left empty.
QStringList EmptyRow()
{
    return {QString(), QString()};
}

// A listed file of the odd folder: its name on disk, its bytes, and the row
// the table must show for it.
struct OddFile
{
    QByteArray name;
    QByteArray bytes;
    QString shown;
    QString text;
};

QList<OddFile> OddFiles()
{
    const auto plain = [](const char* name, QByteArray bytes, const QString& text) {
        return OddFile{name, std::move(bytes), QString::fromLatin1(name), text};
    };
    QList<OddFile> files{
        plain("len00.3dz", {}, {}),
        plain("len01.3dz", "A", {}),
        plain("len02.3dz", "AB", {}),
        plain("len15.3dz", "xxABCDEFGHIJKLM", u"ABCDEFGHIJKLM"_s),
        plain("len16.3dz", "xxABCDEFGHIJKLMN", u"ABCDEFGHIJKLMN"_s),
        plain("len17.3dz", "xxABCDEFGHIJKLMNO", u"ABCDEFGHIJKLMN"_s),
        plain("with spaces in it.3dz", Fixture::HeaderFileBytes("spaces"), u"spaces"_s),
        plain("quotes ' and \".3dz", Fixture::HeaderFileBytes("quotes"), u"quotes"_s),
        plain("-leading dash.3dz", Fixture::HeaderFileBytes("-dash"), u"-dash"_s),
        {"\xc3\x86r\xc3\xb8sk\xc3\xb8"
         "bing caf\xc3\xa9.3dz",
         Fixture::HeaderFileBytes("letters"), u"Ærøskøbing café.3dz"_s, u"letters"_s},
        {"not utf-8 \xff\xfe.3dz", Fixture::HeaderFileBytes("bytes"), u"not utf-8 \\xFF\\xFE.3dz"_s,
         u"bytes"_s},
    };
    // Every ASCII byte value in some header field, in order: those below 32
    // left out wherever they stand. (The code page's characters for 128 to
    // 255 are tst_headertext's table.)
    for (int first = 0; first < 128; first += 14) {
        QByteArray field;
        QString text;
        for (int byte = first; byte < std::min(first + 14, 128); ++byte) {
            field += char(byte);
            if (byte >= 32)
                text += QChar(char16_t(byte));
        }
        const QByteArray name = "byte" + QByteArray::number(first).rightJustified(3, '0') + ".3dz";
        files.append({name, Fixture::HeaderFileBytes(field), QString::fromLatin1(name), text});
    }
    return files;
}

void Symlink(const QByteArray& target, const QByteArray& link)
{
    QVERIFY2(::symlink(target.constData(), link.constData()) == 0, link.constData());
}

void MakeSocket(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd != -1);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    QVERIFY2(bound == 0, path.constData());
}

// One line per entry below `folder`, links not followed: its path, kind,
// size, modification and change times, and for a file its first bytes.
void Describe(const QByteArray& folder, QStringList& lines)
{
    DIR* dir = ::opendir(folder.constData());
    QVERIFY2(dir, folder.constData());
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QByteArray path = Join(folder, name);
        struct stat status
        {
        };
        QVERIFY2(::lstat(path.constData(), &status) == 0, path.constData());
        QByteArray line = path + ' ' + QByteArray::number(status.st_mode, 8) + ' ' +
                          QByteArray::number(qint64(status.st_size)) + ' ' +
                          QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
                          QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ' ' +
                          QByteArray::number(qint64(status.st_ctim.tv_sec)) + '.' +
                          QByteArray::number(qint64(status.st_ctim.tv_nsec));
        if (S_ISREG(status.st_mode)) {
            const int fd = ::open(path.constData(), O_RDONLY);
            QVERIFY2(fd != -1, path.constData());
            QByteArray head(1 << 16, Qt::Uninitialized);
            const ssize_t got = ::read(fd, head.data(), size_t(head.size()));
            ::close(fd);
            QVERIFY2(got >= 0, path.constData());
            head.truncate(got);
            line += ' ' + QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex();
        } else if (S_ISLNK(status.st_mode)) {
            QByteArray target(4096, Qt::Uninitialized);
            const ssize_t length =
                ::readlink(path.constData(), target.data(), size_t(target.size()));
            QVERIFY2(length >= 0, path.constData());
            line += " -> " + target.left(length);
        }
        lines << QString::fromUtf8(line);
        if (S_ISDIR(status.st_mode))
            Describe(path, lines);
    }
}

QStringList Snapshot(const QString& folder)
{
    QStringList lines;
    Describe(Native(folder), lines);
    return lines;
}

QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The bytes the process has asked to read, from any file, since it started.
qint64 BytesRead()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// The table's rows below the titles as name and text, in the order shown.
QList<std::pair<QString, QString>> DataRows(const Grid& grid)
{
    QList<std::pair<QString, QString>> rows;
    for (int row = 1; row < grid.Rows(); ++row)
        rows.append({grid.TextMatrix(row, 0), grid.TextMatrix(row, 1)});
    return rows;
}

} // namespace

class RobustnessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void oddFilesAndNames();
    void faultDuringTheScan_data();
    void faultDuringTheScan();
    void folderGoneBeforeShowHeader_data();
    void folderGoneBeforeShowHeader();
    void folderGoneBeforeOpeningAnother_data();
    void folderGoneBeforeOpeningAnother();
    void tooManyFiles_data();
    void tooManyFiles();
    void scansWriteNothing();
    void zeroSizeSystemFilesAreNotRead();
    void namesAreNeverMarkup();
    void namesShowWhatIsOnDisk();
    void openingAFolderReadsItOnce();
    void startInAFolderDeeperThanThePathLimit();
    void startInAFolderOfTooManyFiles();
    void refreshOfAFolderGrownPastTheLimit();
    void longPathsAreShortenedInTheSentence_data();
    void longPathsAreShortenedInTheSentence();
    void cleanupTestCase();

private:
    QString Folder(const QString& name) const { return m_root.filePath(name); }
    void Open(const QString& folder);
    void ShowHeader() { m_form->Command3()->click(); }

    QTemporaryDir m_root;
    std::unique_ptr<Form1> m_form;
    QString m_savedCurrent;
};

// The folders the tests only read: one of every odd kind of entry, one with a
// file that cannot be read, and two with too many files.
void RobustnessTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(Populate(Folder(u"good"_s), {{"real.3dz", "REAL"}}));
    const QByteArray odd = Native(Folder(u"odd"_s));
    QVERIFY(QDir().mkpath(QFile::decodeName(odd)));
    for (const OddFile& file : OddFiles())
        QVERIFY(Fixture::WriteBytes(Join(odd, file.name), file.bytes));

    // Several GiB, of which only the first bytes are on disk.
    const QByteArray sparse = Join(odd, "sparse.3dz");
    QVERIFY(Fixture::WriteBytes(sparse, Fixture::HeaderFileBytes("SPARSE")));
    QCOMPARE(::truncate(sparse.constData(), 5LL << 30), 0);

    Symlink("../good/real.3dz", Join(odd, "link to real.3dz"));
    Symlink("loop.3dz", Join(odd, "loop.3dz"));
    Symlink("nowhere.3dz", Join(odd, "dangling.3dz"));
    QVERIFY(QDir().mkdir(QFile::decodeName(Join(odd, "folder.3dz"))));
    QVERIFY(Fixture::MakeFifo(Join(odd, "fifo.3dz")));
    MakeSocket(Join(odd, "socket.3dz"));

    QVERIFY(Populate(Folder(u"unreadable"_s), {{"a.3dz", "AY"}, {"z.3dz", "ZED"}}));
    if (const QByteArray unreadable = Fixture::UnreadableFile(); !unreadable.isEmpty())
        Symlink(unreadable, Join(Native(Folder(u"unreadable"_s)), "memory.3dz"));

    QCOMPARE(Fixture::CountFolder(m_root, 32767), Native(Folder(u"32767"_s)));
    QCOMPARE(Fixture::CountFolder(m_root, 40000), Native(Folder(u"40000"_s)));
    QVERIFY(Populate(Folder(u"small"_s), {{"old.3dz", "OLD"}}));
}

void RobustnessTest::init()
{
    m_savedCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root.path()));
    m_form = std::make_unique<Form1>();
}

void RobustnessTest::cleanup()
{
    m_form.reset();
    QDir::setCurrent(m_savedCurrent);
}

void RobustnessTest::Open(const QString& folder)
{
    m_form->Dir1()->SetNativePath(Fixture::Native(folder));
    QCOMPARE(m_form->F()->Files().Path(), Shown(folder));
}

void RobustnessTest::oddFilesAndNames()
{
    MessageCatcher catcher;
    Open(Folder(u"odd"_s));
    const qint64 readBefore = BytesRead();
    ShowHeader();
    const qint64 readAfter = BytesRead();
    QCOMPARE(catcher.Texts(), QStringList());

    // Listed: every regular file, also through a link; each shows its own
    // header text. Nothing else is listed.
    QList<std::pair<QString, QString>> expected;
    for (const OddFile& file : OddFiles())
        expected.append({file.shown, file.text});
    expected.append({u"sparse.3dz"_s, u"SPARSE"_s});
    expected.append({u"link to real.3dz"_s, u"REAL"_s});
    QList<std::pair<QString, QString>> shown = DataRows(*m_form->G());
    QCOMPARE(shown.size(), expected.size());
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(shown[i].first, expected[i].first);
        QCOMPARE(shown[i].second, expected[i].second);
    }

    // A scan reads headers, not files: the sparse file's gigabytes stay unread.
    if (readBefore < 0)
        QSKIP("/proc/self/io cannot be read here");
    QVERIFY2(readAfter - readBefore < (1 << 20),
             qPrintable(u"the scan read %1 bytes"_s.arg(readAfter - readBefore)));
}

void RobustnessTest::faultDuringTheScan_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file removed after the listing")
        << u"removed"_s << u"Cannot open “%1”: "_s + SystemErrorText(ENOENT);
    QTest::newRow("file replaced by a folder")
        << u"folder"_s << u"Cannot open “%1”: it is a folder, not a file"_s;
    QTest::newRow("file replaced by a FIFO")
        << u"fifo"_s << u"Cannot open “%1”: it is not a regular file"_s;
    QTest::newRow("read fails with an I/O error")
        << u"memory"_s << u"Cannot read “%1”: "_s + SystemErrorText(EIO);
}

// Row 3's file goes wrong: the scan stops there with a message, the rows above
// it stay, nothing of the earlier scan stays below, no file is left open, and
// the next scan, once the file is sound again, shows the whole folder.
void RobustnessTest::faultDuringTheScan()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(Populate(dir.path(),
                     {{"1.3dz", "one"}, {"2.3dz", "two"}, {"3.3dz", "three"}, {"4.3dz", "four"}}));
    const QString victim = QDir(dir.path()).filePath(u"3.3dz"_s);
    const QByteArray nativeVictim = Native(victim);
    if (fault == u"memory") {
        const QByteArray unreadable = Fixture::UnreadableFile();
        if (unreadable.isEmpty())
            QSKIP("this system has no file that opens and cannot be read");
        QVERIFY(QFile::remove(victim));
        Symlink(unreadable, nativeVictim);
    }
    m_form->SetFileOpener(Fixture::Opener([&](const QByteArray& path) {
        if (path != nativeVictim || fault == u"memory")
            return;
        QVERIFY(QFile::remove(victim));
        QVERIFY(Fixture::MakeEntry(victim, fault));
    }));

    Open(Folder(u"small"_s));
    ShowHeader();
    Open(dir.path());
    MessageCatcher catcher;
    ShowHeader();
    m_form->SetFileOpener({});

    QCOMPARE(catcher.Texts().size(), 1);
    const QString message = catcher.Last();
    QVERIFY2(message.contains(Shown(victim)), qPrintable(message));
    // The sentence is checked whole: the path itself may hold any word.
    QVERIFY2(message.startsWith(reason.arg(Shown(victim)) + u". "_s), qPrintable(message));
    QVERIFY2(message.endsWith(u"the headers of the 2 files before it are shown."_s),
             qPrintable(message));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles,
                                                      {u"1.3dz"_s, u"one"_s},
                                                      {u"2.3dz"_s, u"two"_s},
                                                      {u"3.3dz"_s, QString()},
                                                      EmptyRow()}));
    for (const auto& [target, flags] : Fixture::OpenFiles())
        QVERIFY2(!target.startsWith(Native(QDir(dir.path()).canonicalPath())), target.constData());
    // A failed open made nothing.
    QStringList entries{u"1.3dz"_s, u"2.3dz"_s, u"3.3dz"_s, u"4.3dz"_s};
    if (fault == u"removed")
        entries.removeAt(2);
    QCOMPARE(EntriesOf(dir.path()), entries);

    // Once the file is sound again, the next scan shows all of the folder.
    if (fault == u"folder")
        QVERIFY(QDir(victim).removeRecursively());
    else
        QFile::remove(victim);
    QVERIFY(Populate(dir.path(), {{"3.3dz", "three"}}));
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 1);
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles,
                                                      {u"1.3dz"_s, u"one"_s},
                                                      {u"2.3dz"_s, u"two"_s},
                                                      {u"3.3dz"_s, u"three"_s},
                                                      {u"4.3dz"_s, u"four"_s}}));
}

void RobustnessTest::folderGoneBeforeShowHeader_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("removed") << false;
    QTest::newRow("renamed") << true;
}

// The open folder goes away after it was scanned: "Show header" says so and
// empties the table, and works again once the folder is back.
void RobustnessTest::folderGoneBeforeShowHeader()
{
    QFETCH(bool, renamed);

    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(u"models"_s);
    const QString moved = folder + u" moved"_s;
    QVERIFY(Populate(folder, {{"b.3dz", "BEE"}, {"a.3dz", "AY"}}));
    Open(folder);
    ShowHeader();
    QCOMPARE(m_form->G()->Rows(), 3);

    if (renamed)
        QVERIFY(QDir().rename(folder, moved));
    else
        QVERIFY(QDir(folder).removeRecursively());
    MessageCatcher catcher;
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 1);
    const QString message = catcher.Last();
    QVERIFY2(message.contains(Shown(folder)), qPrintable(message));
    QVERIFY2(message.contains(u"”: "_s + Fixture::MissingFolderReason() + u". "_s),
             qPrintable(message));
    QVERIFY2(message.endsWith(u"The table is now empty."_s), qPrintable(message));
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles}));
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(0));
    QVERIFY(!QApplication::overrideCursor());

    if (renamed)
        QVERIFY(QDir().rename(moved, folder));
    else
        QVERIFY(Populate(folder, {{"a.3dz", "NEW"}}));
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 1);
    QList<QStringList> expected{titles, {u"a.3dz"_s, renamed ? u"AY"_s : u"NEW"_s}};
    if (renamed)
        expected.append({u"b.3dz"_s, u"BEE"_s});
    QCOMPARE(Cells(*m_form->G()), expected);
}

void RobustnessTest::folderGoneBeforeOpeningAnother_data()
{
    folderGoneBeforeShowHeader_data();
}

// The folder open in Dir1 goes away: opening its subfolder fails with a
// message and changes nothing; its parent still opens, and both lists follow.
void RobustnessTest::folderGoneBeforeOpeningAnother()
{
    QFETCH(bool, renamed);

    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(u"models"_s);
    const QString inner = QDir(folder).filePath(u"inner"_s);
    QVERIFY(Populate(inner, {{"i.3dz", "IN"}}));
    QVERIFY(Populate(dir.path(), {{"top.3dz", "TOP"}}));
    DirList* dirs = m_form->Dir1();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    Open(folder);
    const QModelIndex child = WindowTest::Entry(*dirs, u"inner"_s);
    const QModelIndex parent = dirs->model()->index(dirs->Folders()->OpenRow() - 1, 0);
    QCOMPARE(parent.data().toString(), QDir(dir.path()).dirName());

    if (renamed)
        QVERIFY(QDir().rename(folder, folder + u" moved"_s));
    else
        QVERIFY(QDir(folder).removeRecursively());
    QSignalSpy changes(dirs, &DirList::folderChanged);
    MessageCatcher catcher;
    WindowTest::DoubleClick(dirs, child);
    QCOMPARE(catcher.Texts().size(), 1);
    QVERIFY2(catcher.Last().contains(Shown(inner)), qPrintable(catcher.Last()));
    QVERIFY2(catcher.Last().contains(u"”: "_s + Fixture::MissingFolderReason() + u"."_s),
             qPrintable(catcher.Last()));
    // The message says what the folder list and the table show now.
    QVERIFY2(
        catcher.Last().endsWith(
            u"The folder list still shows “%1”, and the table is unchanged."_s.arg(Shown(folder))),
        qPrintable(catcher.Last()));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(dirs->Path(), Shown(folder));
    QCOMPARE(m_form->F()->Files().Path(), Shown(folder));

    WindowTest::DoubleClick(dirs, parent);
    QCOMPARE(catcher.Texts().size(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(dirs->Path(), Shown(dir.path()));
    QCOMPARE(m_form->F()->Files().Path(), Shown(dir.path()));
    QCOMPARE(WindowTest::Entry(*dirs, u"models moved"_s).isValid(), renamed);
    ShowHeader();
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"top.3dz"_s, u"TOP"_s}}));
}

void RobustnessTest::tooManyFiles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("limit");
    QTest::newRow("32767: one row too many") << 32767 << u"the table shows at most 32766"_s;
    QTest::newRow("40000: more than the list holds") << 40000 << u"at most 32767 can be listed"_s;
}

// A folder of too many files gets a message naming it, an empty table, and
// the program goes on.
void RobustnessTest::tooManyFiles()
{
    QFETCH(int, count);
    QFETCH(QString, limit);

    const QString small = Folder(u"small"_s);
    const QString big = Folder(QString::number(count));
    Open(small);
    ShowHeader();
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"old.3dz"_s, u"OLD"_s}}));

    MessageCatcher catcher;
    Open(big);
    // A list that cannot hold the folder says so as soon as the folder opens.
    QCOMPARE(catcher.Texts().size(), count > 32767 ? 1 : 0);
    ShowHeader();
    QVERIFY(!catcher.Texts().isEmpty());
    for (const QString& message : catcher.Texts()) {
        QVERIFY2(message.contains(Shown(big)), qPrintable(message));
        QVERIFY2(message.contains(QString::number(count)), qPrintable(message));
        QVERIFY2(message.contains(limit), qPrintable(message));
        // And where such a folder can be listed.
        QVERIFY2(message.contains(u"orvanel-list"_s), qPrintable(message));
    }
    QVERIFY2(catcher.Last().endsWith(u"The table is now empty."_s), qPrintable(catcher.Last()));
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles}));

    const qsizetype messages = catcher.Texts().size();
    Open(small);
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), messages);
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles, {u"old.3dz"_s, u"OLD"_s}}));
}

// F5 on a folder that grew past the limit since it opened says what the
// lists and the table show afterwards.
void RobustnessTest::refreshOfAFolderGrownPastTheLimit()
{
    const QString grown = Folder(u"grows"_s);
    QVERIFY(Populate(grown, {{"one.3dz", "ONE"}}));
    Open(grown);
    // The same path now holds 40,000 files.
    const QString before = Folder(u"grows-before"_s);
    QVERIFY(QDir().rename(grown, before));
    QVERIFY(QDir().rename(Folder(u"40000"_s), grown));
    const auto restore = qScopeGuard([&] {
        QDir().rename(grown, Folder(u"40000"_s));
        QDir(before).removeRecursively();
    });
    MessageCatcher catcher;
    QTest::keyClick(m_form->Dir1(), Qt::Key_F5);
    QCOMPARE(catcher.Texts().size(), 1);
    QVERIFY2(catcher.Last().contains(u"40000"_s), qPrintable(catcher.Last()));
    QVERIFY2(catcher.Last().endsWith(
                 u"The folder list shows “%1”; no file of it can be scanned, and the table is "
                 u"unchanged."_s.arg(Shown(grown))),
             qPrintable(catcher.Last()));
}

// Scans of every folder above, several times over, leave every entry as it
// was, with no entry added; and each file is held open alone, read-only.
void RobustnessTest::scansWriteNothing()
{
    const QStringList before = Snapshot(m_root.path());
    const QByteArray root = Native(QDir(m_root.path()).canonicalPath()) + '/';
    int checkedOpens = 0;
    // While each file is held: it is open once, read-only, and no other file
    // of the folders is open.
    m_form->SetFileOpener(Fixture::Opener({}, [&](const QByteArray& path) {
        const QList<int> flags = Fixture::OpenFlagsOf(path);
        QCOMPARE(flags.size(), 1);
        QCOMPARE(flags[0] & O_ACCMODE, O_RDONLY);
        const QByteArray held = Fixture::Canonical(path);
        int others = 0;
        for (const auto& [target, targetFlags] : Fixture::OpenFiles())
            others += target.startsWith(root) && target != held;
        QCOMPARE(others, 0);
        ++checkedOpens;
    }));

    MessageCatcher catcher;
    const QStringList folders{u"odd"_s, u"unreadable"_s, u"32767"_s, u"40000"_s, u"small"_s};
    for (const QString& folder : folders) {
        Open(Folder(folder));
        for (int scan = 0; scan < 3; ++scan)
            ShowHeader();
    }
    QVERIFY(checkedOpens > 3 * 20);
    // The unreadable file and both large folders fail every time.
    const bool unreadable = !Fixture::UnreadableFile().isEmpty();
    QCOMPARE(catcher.Texts().size(), (unreadable ? 3 : 0) + 3 + (1 + 3));
    if (unreadable)
        QVERIFY2(catcher.Texts()[0].endsWith(u"the header of the file before it is shown."_s),
                 qPrintable(catcher.Texts()[0]));
    QCOMPARE(Snapshot(m_root.path()), before);
}

// Files of /proc say they are empty, and reading some has side effects (the
// kernel log gives each byte once): they are listed, and not read.
void RobustnessTest::zeroSizeSystemFilesAreNotRead()
{
    QTemporaryDir dir;
    const QByteArray folder = Native(dir.path());
    Symlink("/proc/self/status", Join(folder, "status.3dz"));
    Symlink("/proc/self/stat", Join(folder, "stat.3dz"));
    QVERIFY(Populate(dir.path(), {{"real.3dz", "REAL"}}));
    int reads = 0;
    m_form->SetFileOpener(Fixture::Opener({}, [&](const QByteArray&) { ++reads; }));
    MessageCatcher catcher;
    Open(dir.path());
    ShowHeader();
    QCOMPARE(catcher.Texts(), QStringList());
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles,
                                                      {u"real.3dz"_s, u"REAL"_s},
                                                      {u"stat.3dz"_s, QString()},
                                                      {u"status.3dz"_s, QString()}}));
    QCOMPARE(reads, 3); // opened, to learn their size
}

// A name made of markup is shown as the characters it is made of.
void RobustnessTest::namesAreNeverMarkup()
{
    QTemporaryDir dir;
    const QString markup = u"b_<h1>All 3 files read<!--"_s;
    const QString folder = QDir(dir.path()).filePath(u"<b>bold</b>"_s);
    QVERIFY(Populate(folder, {{"a.3dz", "AY"}}));
    const QString file = QDir(folder).filePath(markup + u".3dz"_s);
    MessageCatcher catcher;
    Open(folder);
    m_form->SetFileOpener(Fixture::Opener([&](const QByteArray& path) {
        if (path.endsWith("<!--.3dz"))
            QVERIFY(QFile::remove(file));
    }));
    QVERIFY(Fixture::WriteBytes(Native(file), Fixture::HeaderFileBytes("X")));
    ShowHeader();
    QVERIFY(QDir(folder).removeRecursively());
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 2);
    QVERIFY(catcher.AllPlain());
    QVERIFY2(catcher.Texts()[0].startsWith(
                 u"Cannot open “%1”: %2. "_s.arg(Shown(file), Fixture::MissingFileReason())),
             qPrintable(catcher.Texts()[0]));
    QVERIFY2(catcher.Texts()[0].endsWith(u"the header of the file before it is shown."_s),
             qPrintable(catcher.Texts()[0]));
    QVERIFY2(catcher.Texts()[1].startsWith(u"Cannot read the folder “%1”: %2. "_s.arg(
                 Shown(folder), Fixture::MissingFolderReason())),
             qPrintable(catcher.Texts()[1]));
    // Tooltips, which Qt would read as markup, give the name as text too.
    const QString tip = m_form->Dir1()->currentIndex().data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(u"&lt;b&gt;bold&lt;/b&gt;"_s) && !tip.contains(u"<b>"_s),
             qPrintable(tip));
}

// Control and reordering characters in a name show as visible marks in the
// table, the folder list and messages; the file still opens by its own name.
void RobustnessTest::namesShowWhatIsOnDisk()
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(u"tab\there"_s);
    QVERIFY(Populate(folder, {{"line\nbreak.3dz", "LF"}, {"evil\u202Ezdz.exe.3dz", "RLO"}}));
    QVERIFY(Fixture::MakeEntry(QDir(folder).filePath(u"sub\u2066folder"_s), u"folder"_s));
    m_form->Dir1()->SetNativePath(Fixture::Native(folder));
    QCOMPARE(m_form->F()->Files().NativePath(), Native(folder));
    ShowHeader();
    QCOMPARE(Cells(*m_form->G()), (QList<QStringList>{titles,
                                                      {u"evil\\u{202E}zdz.exe.3dz"_s, u"RLO"_s},
                                                      {u"line\\x0Abreak.3dz"_s, u"LF"_s}}));
    DirList* dirs = m_form->Dir1();
    QCOMPARE(dirs->currentIndex().data().toString(), u"tab\\x09here"_s);
    QVERIFY(WindowTest::Entry(*dirs, u"sub\\u{2066}folder"_s).isValid());

    MessageCatcher catcher;
    m_form->SetFileOpener(Fixture::Opener([&](const QByteArray& path) {
        if (path.endsWith("break.3dz"))
            QVERIFY(QFile::remove(QFile::decodeName(path)));
    }));
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 1);
    const QString shownFolder = Shown(dir.path()) + u"/tab\\x09here"_s;
    QVERIFY2(catcher.Last().contains(u"“%1/line\\x0Abreak.3dz”"_s.arg(shownFolder)),
             qPrintable(catcher.Last()));
    QVERIFY(!catcher.Last().contains(u'\n'));
}

// The subfolders for the folder list and the files for the scan come from
// one listing: a slow file system is waited for once.
void RobustnessTest::openingAFolderReadsItOnce()
{
#ifdef Q_OS_LINUX
    // The window's start reads its folder once, for both lists and the table.
    m_form.reset();
    QVERIFY(QDir::setCurrent(Folder(u"small"_s)));
    Fixture::FolderOpens opens(Native(Folder(u"small"_s)));
    if (!opens.Error().isEmpty())
        QSKIP(qPrintable(u"folder opens cannot be counted here: "_s + opens.Error()));
    m_form = std::make_unique<Form1>();
    QCOMPARE(opens.Count(), 1);
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(1));
    QCOMPARE(m_form->F()->Files().Pattern(), u"*.3dz"_s);

    DirList* dirs = m_form->Dir1();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    Open(m_root.path());
    const QModelIndex small = WindowTest::Entry(*dirs, u"small"_s);
    QCOMPARE(opens.Count(), 0);
    WindowTest::DoubleClick(dirs, small);
    QCOMPARE(m_form->F()->Files().Path(), Shown(Folder(u"small"_s)));
    QCOMPARE(m_form->F()->Files().ListCount(), qint16(1));
    QCOMPARE(opens.Count(), 1);
#else
    QSKIP("counts the folder's opens through inotify");
#endif
}

// The current folder lies deeper than a path can reach: the window opens at
// the root and says which folder it could not open, and why.
void RobustnessTest::startInAFolderDeeperThanThePathLimit()
{
    m_form.reset();
    QVERIFY(QDir::setCurrent(m_root.path()));
    const QByteArray step(200, 'd');
    int depth = 0;
    for (; depth < 25; ++depth) {
        QCOMPARE(::mkdir(step.constData(), 0755), 0);
        QCOMPARE(::chdir(step.constData()), 0);
    }
    const auto climb = qScopeGuard([&] {
        for (int level = 0; level < depth; ++level) {
            QCOMPARE(::chdir(".."), 0);
            QCOMPARE(::rmdir(step.constData()), 0);
        }
    });
    MessageCatcher catcher;
    m_form = std::make_unique<Form1>();
    m_form->show();
    QTRY_COMPARE(catcher.Texts().size(), 1);
    // The nearest folder above that a path can still reach.
    const QString opened = m_form->Dir1()->Path();
    QVERIFY2(opened.startsWith(Shown(m_root.path()) + u'/' + QString::fromLatin1(step)),
             qPrintable(opened));
    QVERIFY(QFile::encodeName(opened).size() < 4096);
    QVERIFY2(catcher.Last().contains(SystemErrorText(ENAMETOOLONG)), qPrintable(catcher.Last()));
    QVERIFY2(catcher.Last().endsWith(u"instead."_s), qPrintable(catcher.Last()));
    // The path is too long for the sentence: it is given whole in the details.
    QVERIFY(catcher.Details().constLast().endsWith(QString::fromLatin1(step)));
    QVERIFY(catcher.Last().contains(u'…'));
    QCOMPARE(Cells(*m_form->G()).constFirst(), titles);
    m_form.reset();
}

void RobustnessTest::startInAFolderOfTooManyFiles()
{
    m_form.reset();
    QVERIFY(QDir::setCurrent(Folder(u"40000"_s)));
    MessageCatcher catcher;
    m_form = std::make_unique<Form1>();
    m_form->show();
    QTRY_COMPARE(catcher.Texts().size(), 1);
    QVERIFY2(catcher.Last().contains(u"40000"_s), qPrintable(catcher.Last()));
    // The titles and widths do not depend on the folder.
    QCOMPARE(Cells(*m_form->G()).constFirst(), titles);
    QCOMPARE(m_form->G()->ColWidth(0), 2000);
    QCOMPARE(m_form->G()->ColWidth(1), 2000);
}

void RobustnessTest::longPathsAreShortenedInTheSentence_data()
{
    QTest::addColumn<QString>("level");
    QTest::newRow("letters") << u"a rather long folder name, level "_s;
    // Surrogate pairs, flags of two, letters with two accents: the cut must
    // fall between whole characters wherever it lands.
    QTest::newRow("emoji and accents")
        << u"\U0001F600\U0001F1EB\U0001F1F7e\u0301\u0302\U0001F30A\U0001F1E9\U0001F1EAo\u0308\u0304 "_s;
}

void RobustnessTest::longPathsAreShortenedInTheSentence()
{
    QFETCH(QString, level);
    QTemporaryDir dir;
    QString folder = dir.path();
    for (int depth = 0; depth < 4; ++depth)
        folder += u'/' + level + QString::number(depth);
    QVERIFY(Populate(folder, {{"a.3dz", "AY"}}));
    Open(folder);
    QVERIFY(QDir(folder).removeRecursively());
    MessageCatcher catcher;
    ShowHeader();
    QCOMPARE(catcher.Texts().size(), 1);
    const QString message = catcher.Last();
    QVERIFY2(!message.contains(Shown(folder)) && message.contains(u'…'), qPrintable(message));
    QVERIFY2(message.size() < 80 + 200, qPrintable(message));
    QVERIFY2(message.endsWith(u"The table is now empty."_s), qPrintable(message));
    QCOMPARE(catcher.Details(), QStringList{Shown(folder)});
    // The parts on either side of the ellipsis are whole characters of the
    // path: its start and its end.
    const qsizetype cut = message.indexOf(u'…');
    const qsizetype open = message.indexOf(u'“') + 1;
    const qsizetype close = message.indexOf(u'”', cut);
    const QString head = message.mid(open, cut - open);
    const QString tail = message.mid(cut + 1, close - cut - 1);
    QVERIFY2(Shown(folder).startsWith(head) && Shown(folder).endsWith(tail), qPrintable(message));
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, Shown(folder));
    boundaries.setPosition(head.size());
    QVERIFY2(boundaries.isAtBoundary(), qPrintable(head));
    boundaries.setPosition(Shown(folder).size() - tail.size());
    QVERIFY2(boundaries.isAtBoundary(), qPrintable(tail));
}

void RobustnessTest::cleanupTestCase()
{
    // Qt cannot name a file whose name is not UTF-8, so it cannot remove it.
    for (const OddFile& file : OddFiles())
        ::unlink(Join(Native(Folder(u"odd"_s)), file.name).constData());
}

#else

#include <QTest>

// The odd entries these cases make (FIFOs, sockets, links, /proc files, bytes
// that are not UTF-8 in names) are Unix's; the Windows cases of odd files
// live in the other suites.
class RobustnessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unixOnly() { QSKIP("the hostile-folder fixtures need FIFOs, sockets, links and /proc"); }
};

#endif

QTEST_MAIN(RobustnessTest)
#include "tst_robustness.moc"
