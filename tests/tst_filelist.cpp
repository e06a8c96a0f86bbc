#include "failure.h"
#include "filelist.h"
#include "fixture.h"
#include "folderlisting.h"
#include "headerfile.h"
#include "headertext.h"
#include "namelist.h"
#include "nativename.h"
#include "openfolder.h"
#include "paths.h"
#include "startfolder.h"
#include "wildcard.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <random>

using namespace Qt::StringLiterals;

class FileListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wildcard_data();
    void wildcard();
    void sortOrder_data();
    void sortOrder();
    void sortInPartsKeepsTheOrder_data();
    void sortInPartsKeepsTheOrder();
    void listsMatchingRegularFiles();
    void invalidUtf8NameIsListedAndOpened();
    void startsAtCurrentDirectory();
    void missingFolderEmptiesTheList();
    void tooManyFilesForA16BitCount();
    void aSubfolderOpensOnlyAsListed_data();
    void aSubfolderOpensOnlyAsListed();
    void aHeldFolderReadsAlikeEachTime();
    void aFolderOpensByItsOwnPath_data();
    void aFolderOpensByItsOwnPath();
    void startFolder_data();
    void startFolder();
};

// The pattern must cover the whole name, and letter case is ignored on both sides.
void FileListTest::wildcard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("plain suffix") << u"a.3dz"_s << u"*.3dz"_s << true;
    QTest::newRow("upper-case extension") << u"A.3DZ"_s << u"*.3dz"_s << true;
    QTest::newRow("mixed-case extension") << u"b.3Dz"_s << u"*.3dz"_s << true;
    QTest::newRow("only the extension") << u".3dz"_s << u"*.3dz"_s << true;
    QTest::newRow("longer extension") << u"a.3dzx"_s << u"*.3dz"_s << false;
    QTest::newRow("other extension") << u"a.ter"_s << u"*.3dz"_s << false;
    QTest::newRow("extension inside name") << u"a.3dz.bak"_s << u"*.3dz"_s << false;
    QTest::newRow("no dot") << u"a3dz"_s << u"*.3dz"_s << false;
    // The star first stops at the earlier “.3dz”, which leaves “.3dz” over at the end. A matcher
    // that does not go back and let the star take more would refuse this name.
    QTest::newRow("star backtracks") << u"x.3dz.3dz"_s << u"*.3dz"_s << true;
    QTest::newRow("question mark one char") << u"ab"_s << u"a?"_s << true;
    QTest::newRow("question mark not zero chars") << u"a"_s << u"a?"_s << false;
    QTest::newRow("non-ASCII folded") << u"ÉTÉ.3DZ"_s << u"été.3dz"_s << true;
    // U+212A is outside ASCII but folds to the ASCII letter k, so a comparison that folds ASCII
    // letters alone would miss it.
    QTest::newRow("Kelvin sign folds to k") << u"\u212A.3dz"_s << u"k.3dz"_s << true;
    // “@” is 0x40 and “`” is 0x60, the same 0x20 apart as “A” and “a”. Folding by that bit without
    // first checking for a letter would make them equal; “[” and “{” in the next row are the same
    // trap past Z.
    QTest::newRow("@ is not a letter") << u"@.3dz"_s << u"`.3dz"_s << false;
    QTest::newRow("[ is not a letter") << u"[.3dz"_s << u"{.3dz"_s << false;
    QTest::newRow("star alone") << u"anything"_s << u"*"_s << true;
    // The star may stand for no characters at all. An empty name still counts as one entry in the
    // listing below.
    QTest::newRow("empty name, star") << QString() << u"*"_s << true;
}

void FileListTest::wildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(WildcardMatch(name, pattern), matches);
    // The same through a listing, which decodes ASCII names its own way.
    NameList list;
    // The list holds this one name, so a count of 1 after filtering means it matched and 0 means
    // it did not.
    list.Append(name.toUtf8());
    list.KeepMatching(pattern);
    QCOMPARE(list.Count() == 1, matches);
}

// As a file manager orders them: numbers by value, letter case and accents
// left aside but for ties, which the exact name breaks.
void FileListTest::sortOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Compared character by character, part10 would come before part2, since “1” is less than “2”.
    QTest::newRow("numbers by their value")
        << QStringList{u"part10.3dz"_s, u"part2.3dz"_s, u"part1.3dz"_s, u"part2b.3dz"_s}
        << QStringList{u"part1.3dz"_s, u"part2.3dz"_s, u"part2b.3dz"_s, u"part10.3dz"_s};
    QTest::newRow("accented letters among their base letters")
        << QStringList{u"tabs.3dz"_s,  u"église.3dz"_s, u"zeta.3dz"_s,
                       u"Ärger.3dz"_s, u"eta.3dz"_s,    u"äb.3dz"_s}
        << QStringList{u"äb.3dz"_s,  u"Ärger.3dz"_s, u"église.3dz"_s,
                       u"eta.3dz"_s, u"tabs.3dz"_s,  u"zeta.3dz"_s};
    // All else being equal, the exact name decides: “A” (0x41) comes before “a” (0x61).
    QTest::newRow("letter case aside; a tie goes to the exact name")
        << QStringList{u"b.3dz"_s, u"B.3dz"_s, u"a.3dz"_s, u"A.3dz"_s}
        << QStringList{u"A.3dz"_s, u"a.3dz"_s, u"B.3dz"_s, u"b.3dz"_s};
#ifndef Q_OS_WIN
    // Windows' collation weighs punctuation apart from letters and digits
    // (Wine's after digits); ICU puts it first, as file managers here do.
    QTest::newRow("punctuation before digits before letters")
        << QStringList{u"b9.3dz"_s, u"bz.3dz"_s, u"b 1.3dz"_s, u"b.3dz"_s}
        << QStringList{u"b 1.3dz"_s, u"b.3dz"_s, u"b9.3dz"_s, u"bz.3dz"_s};
#endif
    QTest::newRow("a name before the longer names it begins")
        << QStringList{u"name.3dz.3dz"_s, u"name.3dz"_s, u"names.3dz"_s}
        << QStringList{u"name.3dz"_s, u"name.3dz.3dz"_s, u"names.3dz"_s};
}

// The order is made from the names alone: whatever order the folder gives.
void FileListTest::sortOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    QList<QStringList> orders;
    // The same names go in forwards and then backwards. Equal results show that ties are settled
    // by the names and not by the order of arrival, which a stable sort without a tie-break would
    // let through.
    for (const bool reversed : {false, true}) {
        NameList list;
        for (qsizetype i = 0; i < names.size(); ++i)
            list.Append(names[reversed ? names.size() - 1 - i : i].toUtf8());
        list.Sort();
        QStringList got;
        for (qsizetype i = 0; i < list.Count(); ++i)
            got << list.Display(i);
        orders << got;
    }
    QCOMPARE(orders[0], orders[1]);
#ifdef Q_OS_WIN
    // Windows' collation orders names that differ in letter case alone by
    // case weights of its own (Wine's not always upper case first).
    const auto folded = [](QStringList list) {
        for (QString& name : list)
            name = name.toCaseFolded();
        return list;
    };
    // Both sides are folded, so “A.3dz” and “a.3dz” may come in either order, while the order of
    // names that differ in more than case is still checked.
    QCOMPARE(folded(orders[0]), folded(sorted));
#else
    QCOMPARE(orders[0], sorted);
#endif
}

void FileListTest::sortInPartsKeepsTheOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("two threads") << 2;
    QTest::newRow("three, parts of uneven length") << 3;
    QTest::newRow("more threads than the list has parts") << 64;
}

// A long list sorted by several threads is in the order of one: names
// that tie but for case or accents, and numbers, fall across the parts
// and across the rounds of a list longer than the keys held at once.
void FileListTest::sortInPartsKeepsTheOrder()
{
    QFETCH(int, threads);
    const QStringList stems{u"part"_s,  u"Part"_s, u"PART"_s, u"église"_s, u"eglise"_s,
                            u"Ärger"_s, u"a b"_s,  u"a-b"_s,  u"ab"_s,     u"z"_s};
    std::mt19937 random(20261231u);
    NameList names;
    for (int i = 0; i < 150000; ++i) {
        const QString& stem = stems[qsizetype(random() % stems.size())];
        names.Append(QString(stem + QString::number(random() % 5000) + u'_' +
                             QString::number(i % 7) + u".3dz"_s)
                         .toUtf8());
    }
    NameList inOne = names;
    inOne.Sort();
    names.Sort(threads);
    QCOMPARE(names.Count(), inOne.Count());
    for (qsizetype i = 0; i < names.Count(); ++i)
        QCOMPARE(names.Native(i), inOne.Native(i));
}

// One folder with every kind of entry a user's folder may hold.
void FileListTest::listsMatchingRegularFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = Fixture::Native(dir.path());
    // The names are written out of order and include two pairs that differ only in case.
    // “notes.txt” and “x.3dz.bak” are there to fail the pattern.
    for (const char* name :
         {"b.3dz", "A.3DZ", "a.3dz", "c.3Dz", "Zeta.3dz", "notes.txt", "x.3dz.bak", "B.3dz"})
        QVERIFY(Fixture::WriteBytes(Fixture::Join(root, name), Fixture::HeaderFileBytes(name)));
    QVERIFY(Fixture::WriteBytes(Fixture::Join(root, ".hidden.3dz"), "x"));
    QVERIFY(Fixture::MakeHidden(dir.filePath(u".hidden.3dz"_s)));
#ifdef Q_OS_WIN
    // A dot-name alone does not hide a file there; the system attribute does.
    QVERIFY(Fixture::WriteBytes(Fixture::Join(root, ".dot.3dz"), "x"));
    QVERIFY(Fixture::WriteBytes(Fixture::Join(root, "system.3dz"), "x"));
    const std::wstring system =
        QDir::toNativeSeparators(dir.filePath(u"system.3dz"_s)).toStdWString();
    QVERIFY(SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_SYSTEM));
#endif
    // The name fits the pattern, so only its being a folder can keep it out.
    QVERIFY(QDir(dir.path()).mkdir(u"folder.3dz"_s));
#ifdef Q_OS_UNIX
    // Of these four only link.3dz is expected in the list, as it leads to a regular file. The
    // pipe, the link to nothing and the link to a folder must be left out though their names
    // match.
    QCOMPARE(::mkfifo(Fixture::Join(root, "pipe.3dz").constData(), 0644), 0);
    QCOMPARE(::symlink("nowhere.3dz", Fixture::Join(root, "dangling.3dz").constData()), 0);
    QCOMPARE(::symlink("a.3dz", Fixture::Join(root, "link.3dz").constData()), 0);
    QCOMPARE(::symlink("folder.3dz", Fixture::Join(root, "dirlink.3dz").constData()), 0);
#endif

    FileList list;
    list.SetNativePath(root);
    list.SetPattern(u"*.3dz"_s);

    QStringList names;
    for (qint16 i = 0; i < list.ListCount(); ++i)
        names << list.List(i);
#ifdef Q_OS_WIN
    // A dot-name is listed there; where it sorts is the system's collation's
    // choice, which weighs punctuation apart.
    QVERIFY(names.removeOne(u".dot.3dz"_s));
    // Names that differ only in letter case are one file there, named as first made.
    QStringList expected{u"A.3DZ"_s, u"b.3dz"_s, u"c.3Dz"_s};
#else
    QStringList expected{u"A.3DZ"_s, u"a.3dz"_s, u"B.3dz"_s, u"b.3dz"_s, u"c.3Dz"_s};
    expected << u"link.3dz"_s;
#endif
    expected << u"Zeta.3dz"_s;
    QCOMPARE(names, expected);
    QCOMPARE(list.Path(), QFile::decodeName(root));

    // Files that arrive later appear only when the list is read again.
    const qint16 count = list.ListCount();
    // The count comes from the last reading of the folder, so a new file must not change it before
    // Refresh(). An index a caller holds thus stays good until then.
    QVERIFY(Fixture::WriteBytes(Fixture::Join(root, "d.3dz"), "x"));
    QCOMPARE(list.ListCount(), count);
    list.Refresh();
    QCOMPARE(list.ListCount(), qint16(count + 1));
}

void FileListTest::invalidUtf8NameIsListedAndOpened()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = Fixture::Native(dir.path());
    const QByteArray latin1Name("caf\xe9.3dz");
    const QByteArray path = Fixture::Join(root, latin1Name);
    QVERIFY(Fixture::WriteBytes(path, Fixture::HeaderFileBytes("CAFE")));
    // Qt cannot name the file, so it cannot remove it with the folder.
    const auto removeFile = qScopeGuard([&path] { ::unlink(path.constData()); });

    FileList list;
    list.SetNativePath(root);
    list.SetPattern(u"*.3dz"_s);
    QCOMPARE(list.ListCount(), qint16(1));
    QCOMPARE(list.NativeList(0).toByteArray(), latin1Name);
    QVERIFY(list.List(0).startsWith(u"caf"_s));
    QVERIFY(list.List(0).endsWith(u".3dz"_s));
    HeaderFile file(FullPath(list.NativePath(), list.NativeList(0)));
    QCOMPARE(HeaderTextOf(ReadHeaderDetails(file)), u"CAFE"_s);
#else
    QSKIP("file names are UTF-16 here");
#endif
}

void FileListTest::startsAtCurrentDirectory()
{
    FileList list;
    // Canonical paths are compared because the same folder can be spelled in two ways when a link
    // is on the way to it.
    QCOMPARE(QDir(list.Path()).canonicalPath(), QDir::current().canonicalPath());
    QCOMPARE(list.Pattern(), u"*"_s);
}

void FileListTest::missingFolderEmptiesTheList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = Fixture::Native(dir.path());
    QVERIFY(Fixture::WriteBytes(Fixture::Join(root, "a.3dz"), "x"));
    FileList list;
    list.SetNativePath(root);
    // One file is listed first, so that the zero after the failure shows a list that was emptied
    // and not one that was never filled.
    QCOMPARE(list.ListCount(), qint16(1));

    const QByteArray gone = Fixture::Join(root, "gone");
    try {
        list.SetNativePath(gone);
        QFAIL("a missing folder was listed");
    } catch (const Failure& failure) {
        QVERIFY2(failure.Message().contains(QFile::decodeName(gone)),
                 qPrintable(failure.Message()));
        QCOMPARE(failure.Subject(), QFile::decodeName(gone));
    }
    QCOMPARE(list.ListCount(), qint16(0));
    // The path moves to the missing folder even though reading it failed, so path and empty list
    // agree; the old folder's files are not left under the new path.
    QCOMPARE(list.NativePath(), gone);
}

void FileListTest::tooManyFilesForA16BitCount()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 32767 is the largest qint16. One file more would wrap to -32768 in a plain conversion, so
    // the listing must fail, naming both the count and the limit.
    const QByteArray root = Fixture::CountFolder(dir, 32768);
    QVERIFY(!root.isEmpty());
    FileList list;
    try {
        list.SetNativePath(root);
        QFAIL("32768 names were counted in 16 bits");
    } catch (const Failure& failure) {
        QVERIFY2(failure.Message().contains(u"32768"_s), qPrintable(failure.Message()));
        QVERIFY2(failure.Message().contains(u"32767"_s), qPrintable(failure.Message()));
        QVERIFY(failure.Message().contains(QFile::decodeName(root)));
    }
    QCOMPARE(list.ListCount(), qint16(0));

    // One fewer fits.
    const QByteArray fits = Fixture::CountFolder(dir, 32767);
    QVERIFY(!fits.isEmpty());
    // The same list is used again after its failure, so this also checks that a failed listing
    // does not stop a later one.
    list.SetNativePath(fits);
    QCOMPARE(list.ListCount(), qint16(32767));
}

void FileListTest::aSubfolderOpensOnlyAsListed_data()
{
    QTest::addColumn<QString>("swap");
    QTest::addColumn<QString>("reason");
    // An empty reason means that the folder must open; any other text is the exact end of the
    // message expected.
    QTest::newRow("left as it was") << u"none"_s << QString();
    QTest::newRow("a link in its place")
        << u"link"_s
        << u"it was replaced by a link after its folder was listed, and is not followed"_s;
#ifdef Q_OS_UNIX
    QTest::newRow("another folder in its place")
        << u"folder"_s << u"it was replaced by another folder after its folder was listed"_s;
#endif
}

// A walk opens a subfolder from its open parent, and only as the parent's
// listing saw it: never through a link put in its place, never another
// folder moved there. Under Wine the link is one the Linux side made, which
// Windows sees as a reparse point.
void FileListTest::aSubfolderOpensOnlyAsListed()
{
    QFETCH(QString, swap);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Fixture::Populate(dir.filePath(u"sub"_s), {{"s.3dz", "SUB"}}));
    QVERIFY(Fixture::Populate(dir.filePath(u"outside"_s), {{"o.3dz", "OUT"}}));
    QByteArray parentPath = Fixture::Native(dir.path());
    QByteArray name = "sub";
    if (swap == u"link") {
#ifdef Q_OS_WIN
        const QString made = qEnvironmentVariable("ORVANEL_COUNT_FOLDERS");
        if (made.isEmpty())
            QSKIP("needs a link made from the Linux side");
        parentPath = Fixture::Native(made + u"/links"_s);
        name = "link";
#endif
    }
    // The parent is opened before anything is swapped and stays open, as in a walk, so the changes
    // below happen beneath an open folder.
    const OpenFolder parent = OpenFolder::AtPath(parentPath);
    // This records which folder bore the name at listing time. It has to be taken before the swap,
    // or the replacement itself would be recorded as the folder listed.
    OpenFolder::Identity listed;
    // A link made elsewhere was never listed as a folder.
    if (name == "sub")
        QVERIFY(parent.SubfolderIdentity(name, listed));
#ifdef Q_OS_UNIX
    const QByteArray sub = Fixture::Join(parentPath, "sub");
    const QByteArray outside = Fixture::Join(parentPath, "outside");
    // The listed folder is moved aside first, which frees its name for the link or the other
    // folder.
    if (swap != u"none")
        QCOMPARE(::rename(sub.constData(), QByteArray(sub + ".gone").constData()), 0);
    if (swap == u"link")
        QCOMPARE(::symlink(outside.constData(), sub.constData()), 0);
    if (swap == u"folder")
        QCOMPARE(::rename(outside.constData(), sub.constData()), 0);
#endif
    try {
        const OpenFolder folder = parent.Subfolder(name, listed);
        QVERIFY2(reason.isEmpty(), "a swapped folder was opened");
        QCOMPARE(folder.Read().files.Count(), 1);
    } catch (const Failure& failure) {
        // The whole message is compared. In the row without a swap the reason is empty, so a
        // failure there ends in “: .” at best and does not pass for a real refusal.
        QCOMPARE(failure.Message(), u"Cannot read the folder “%1”: %2."_s.arg(
                                        DisplayName(SubfolderPath(parentPath, name)), reason));
    }
}

// The names of an entry list, in one order whatever the listing's.
static QStringList Sorted(NameList names)
{
    names.Sort();
    QStringList shown;
    for (qsizetype i = 0; i < names.Count(); ++i)
        shown << names.Display(i);
    return shown;
}

// A folder held open (the lister holds each while it walks) gives all its
// entries each time it is read, not only the first time.
void FileListTest::aHeldFolderReadsAlikeEachTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(Fixture::Populate(dir.path(), {{"a.3dz", "A"}, {"b.3dz", "B"}}));
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const OpenFolder folder = OpenFolder::AtPath(Fixture::Native(dir.path()));
    for (int reading = 1; reading <= 3; ++reading) {
        const FolderEntries entries = folder.Read();
        QCOMPARE(Sorted(entries.files), (QStringList{u"a.3dz"_s, u"b.3dz"_s}));
        QCOMPARE(Sorted(entries.folders), QStringList{u"sub"_s});
    }
}

void FileListTest::aFolderOpensByItsOwnPath_data()
{
    QTest::addColumn<QString>("above");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("madeFromLinux");
    QTest::addColumn<QString>("way");
    struct Form
    {
        const char* tag;
        QString above;
        QByteArray name;
        bool madeFromLinux;
    };
    // Windows' plain paths end at 260 characters (MAX_PATH), take a last
    // name such as aux for a device, and drop the dots and spaces that a
    // name ends in; a Linux disk or a Samba share holds such folders all the
    // same. Under Wine those are made from the Linux side before the suite;
    // elsewhere, and for the deep folder, the test makes its own.
    const QList<Form> forms{
        {"deeper than MAX_PATH", QString(120, u'p') + u'/' + QString(120, u'q'),
         QByteArray(60, 'r'), false},
        {"named as a device", QString(), "aux", true},
        {"its name ending in a dot", QString(), "dot.", true},
        {"its name ending in a space", QString(), "space ", true},
    };
    for (const Form& form : forms)
        for (const char* way :
             {"listed by its path", "held open by its path", "entered from its parent"})
            QTest::addRow("%s, %s", form.tag, way)
                << form.above << form.name << form.madeFromLinux << QString::fromLatin1(way);
}

// A folder is listed, and its files are read, by the path it has, however
// it is reached: as the window lists it, as the lister holds it, or from its
// parent as the lister walks into it.
void FileListTest::aFolderOpensByItsOwnPath()
{
    QFETCH(QString, above);
    QFETCH(QByteArray, name);
    QFETCH(bool, madeFromLinux);
    QFETCH(QString, way);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString parent = above.isEmpty() ? dir.path() : dir.filePath(above);
    bool premade = false;
    if (madeFromLinux) {
#ifdef Q_OS_WIN
        parent = qEnvironmentVariable("ORVANEL_COUNT_FOLDERS");
        if (parent.isEmpty())
            QSKIP("needs the folders made from the Linux side");
        parent += u"/folder-names"_s;
        premade = true;
#endif
    }
    const QByteArray path = Fixture::Join(Fixture::Native(parent), name);
    if (!premade) {
        const QString folder = QFile::decodeName(path);
        QVERIFY(Fixture::Populate(folder, {{"one.3dz", "ONE"}, {"two.3dz", "TWO"}}));
        QVERIFY(QDir(folder).mkdir(u"sub"_s));
    }

    // The header field of each file, as read through the way under test.
    QStringList fields;
    const auto read = [&fields](HeaderFile& file) {
        QByteArray field(4, '\0');
        field.truncate(file.ReadAt(2, field.data(), field.size()));
        fields << QString::fromLatin1(field).remove(QChar(0));
    };
    try {
        if (way == u"listed by its path") {
            FileList list;
            list.SetNativePath(path);
            list.SetPattern(u"*.3dz"_s);
            for (qint16 i = 0; i < list.ListCount(); ++i) {
                HeaderFile file(FullPath(list.NativePath(), list.NativeList(i)));
                read(file);
            }
            QCOMPARE(Sorted(ReadFolder(path).folders), QStringList{u"sub"_s});
        } else {
            const bool held = way == u"held open by its path";
            const OpenFolder top = OpenFolder::AtPath(held ? path : Fixture::Native(parent));
            std::optional<OpenFolder> entered;
            if (!held) {
                OpenFolder::Identity listed;
                QVERIFY(top.SubfolderIdentity(name, listed));
                entered.emplace(top.Subfolder(name, listed));
            }
            const OpenFolder& folder = entered ? *entered : top;
            const FolderEntries entries = folder.Read();
            QCOMPARE(Sorted(entries.folders), QStringList{u"sub"_s});
            for (qsizetype i = 0; i < entries.files.Count(); ++i) {
                HeaderFile file(folder, entries.files.Native(i));
                read(file);
            }
        }
    } catch (const Failure& failure) {
        QFAIL(qPrintable(failure.Message()));
    }
    fields.sort();
    QCOMPARE(fields, (QStringList{u"ONE"_s, u"TWO"_s}));
}

void FileListTest::startFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a folder") << u"models"_s << u"models"_s << QString();
    QTest::newRow("a folder with a separator at its end")
        << u"models/"_s << u"models"_s << QString();
    QTest::newRow("a folder below, by a relative path")
        << u"models/castle"_s << u"models/castle"_s << QString();
    QTest::newRow("a file: its folder")
        << u"models/castle/keep.3dz"_s << u"models/castle"_s << QString();
    QTest::newRow("a file without a folder: the current one")
        << u"top.3dz"_s << QString() << QString();
    // What is not there is told, named as every other message names a
    // path: a control or direction character in it is shown marked, so
    // that it can neither clear the terminal nor reorder the sentence.
    QTest::newRow("nothing there: told, and the current folder kept")
        << u"models/gone"_s << QString() << Fixture::Shown(u"models/gone"_s);
    QTest::newRow("nothing there, with a control character")
        << u"models/gone\x1b[2J"_s << QString() << Fixture::Shown(u"models/gone"_s) + u"\\x1B[2J"_s;
    QTest::newRow("nothing there, with a direction character")
        << u"gone\u202Ezdz.3dz"_s << QString() << u"gone\\u{202E}zdz.3dz"_s;
#ifdef Q_OS_WIN
    // Quoted with a backslash at its end ("C:\", as Explorer gives a drive's
    // root), the argument arrives with a quote in the backslash's place.
    const QString drive = QDir::tempPath().left(2);
    QTest::newRow("a drive's root, its backslash read as a quote")
        << QString(drive + u'"') << QString(drive + u'/') << QString();
    QTest::newRow("a folder, its last backslash read as a quote")
        << u"models/castle\""_s << u"models/castle"_s << QString();
#endif
}

// orvanel FOLDER: the folder given, or a file's folder, becomes the current
// one, as if the program had been started there; what is not there is told,
// naming it, and the current folder stays.
void FileListTest::startFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, entered);
    QFETCH(QString, shown);
    // Started in a folder whose name holds a direction character, which the
    // message names marked as well.
    QTemporaryDir dir(QDir::tempPath() + u"/start\u202E-XXXXXX"_s);
    QVERIFY(dir.isValid());
    QVERIFY(Fixture::Populate(dir.filePath(u"models/castle"_s), {{"keep.3dz", "KEEP"}}));
    QVERIFY(Fixture::Populate(dir.path(), {{"top.3dz", "TOP"}}));
    const QString saved = QDir::currentPath();
    const auto restore = qScopeGuard([&saved] { QDir::setCurrent(saved); });
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString start = QDir::currentPath();
    const std::optional<Failure> failure = EnterStartFolder(Fixture::Native(given));
    QCOMPARE(failure.has_value(), !shown.isEmpty());
    const QString expected = entered.isEmpty() ? start : QDir(start).filePath(entered);
    QCOMPARE(QDir::currentPath(), QDir(expected).canonicalPath());
    if (failure) {
        QVERIFY2(failure->Message().startsWith(u"Cannot start in “%1”: "_s.arg(shown)),
                 qPrintable(failure->Message()));
        QVERIFY2(failure->Message().endsWith(u"Orvanel opens in “%1”."_s.arg(
                     Fixture::Shown(start).replace(u"\u202E"_s, u"\\u{202E}"_s))),
                 qPrintable(failure->Message()));
        QCOMPARE(failure->Subject(), shown);
        // Given with others, it is named the same way.
        const QString many = TooManyStartFolders(Fixture::Native(given), 2).Message();
        QVERIFY2(many.contains(u"“%1” first"_s.arg(shown)), qPrintable(many));
    }
}

QTEST_MAIN(FileListTest)
#include "tst_filelist.moc"
