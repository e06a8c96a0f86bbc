/*
 * Checks path and name helpers against tables of inputs and exact expected results. Each _data
 * slot fills a table of named rows, and the slot of the same name without the suffix then runs
 * once per row, fetches the columns and compares one call's result. Most path tables differ by
 * platform, because drives, shares and backslashes mean something only on Windows. Paths go in as
 * raw bytes, while text meant for display is compared as QString.
 */
#include "elidedtext.h"
#include "nativename.h"
#include "paths.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test finds the table for a slot by its name plus _data, so the two must be renamed together.
// The slots take no arguments and share no members, so each pair can run alone.
class PathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderTrail_data();
    void folderTrail();
    void fullPath_data();
    void fullPath();
    void subfolderPath_data();
    void subfolderPath();
    void lastComponent_data();
    void lastComponent();
    void extendedPath_data();
    void extendedPath();
    void visibleText_data();
    void visibleText();
    void displayName_data();
    void displayName();
    void elidedMiddle_data();
    void elidedMiddle();
};

void PathsTest::folderTrail_data()
{
    // The column names and types here must match the QFETCH lines of the test slot exactly, since
    // the lookup happens by string at run time and a mismatch stops the test rather than the
    // build.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QList<QByteArray>>("trail");
#ifdef Q_OS_WIN
    QTest::newRow("drive root") << QByteArray("C:\\") << QList<QByteArray>{"C:\\"};
    QTest::newRow("nested") << QByteArray("C:\\Data\\Models")
                            << QList<QByteArray>{"C:\\", "C:\\Data", "C:\\Data\\Models"};
    QTest::newRow("forward slashes")
        << QByteArray("C:/Data/") << QList<QByteArray>{"C:\\", "C:\\Data"};
    // A share's root is the server and the share together, so the trail never has an entry for the
    // server alone. The root gains a closing separator even when the input lacks one, as a drive
    // root has in C:\.
    QTest::newRow("UNC share") << QByteArray("\\\\server\\share")
                               << QList<QByteArray>{"\\\\server\\share\\"};
    QTest::newRow("UNC folder") << QByteArray("\\\\server\\share\\dir\\sub")
                                << QList<QByteArray>{"\\\\server\\share\\",
                                                     "\\\\server\\share\\dir",
                                                     "\\\\server\\share\\dir\\sub"};
    QTest::newRow("UNC with forward slashes")
        << QByteArray("//server/share/dir/")
        << QList<QByteArray>{"\\\\server\\share\\", "\\\\server\\share\\dir"};
    QTest::newRow("UNC share with its separator at the end")
        << QByteArray("\\\\server\\share\\") << QList<QByteArray>{"\\\\server\\share\\"};
    QTest::newRow("UNC folder with separators doubled and at the end")
        << QByteArray("\\\\server\\share\\models\\\\castle\\\\")
        << QList<QByteArray>{"\\\\server\\share\\", "\\\\server\\share\\models",
                             "\\\\server\\share\\models\\castle"};
    // The prefix has 15 characters, so the path has 315, beyond the 260 of MAX_PATH. The long name
    // must come back whole, not cut or dropped.
    QTest::newRow("UNC folder deeper than MAX_PATH")
        << QByteArray("\\\\server\\share\\") + QByteArray(300, 'm')
        << QList<QByteArray>{"\\\\server\\share\\",
                             QByteArray("\\\\server\\share\\") + QByteArray(300, 'm')};
#else
    QTest::newRow("root") << QByteArray("/") << QList<QByteArray>{"/"};
    QTest::newRow("nested") << QByteArray("/home/ann")
                            << QList<QByteArray>{"/", "/home", "/home/ann"};
    // Runs of separators count as one and the last adds no entry: //data///models/ gives /, /data
    // and /data/models. Two leading slashes start a share only in the Windows rows.
    QTest::newRow("repeated and trailing separators")
        << QByteArray("//data///models/") << QList<QByteArray>{"/", "/data", "/data/models"};
    // The byte E9 alone is not valid UTF-8. A trail that went through QString would replace it and
    // name a folder that does not exist.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("/caf\xe9") << QList<QByteArray>{"/", "/caf\xe9"};
    QTest::newRow("backslash is part of a name")
        << QByteArray("/a\\b") << QList<QByteArray>{"/", "/a\\b"};
#endif
}

void PathsTest::folderTrail()
{
    QFETCH(QByteArray, path);
    QFETCH(QList<QByteArray>, trail);
    // The vector is copied into a QList so that both sides of QCOMPARE have the same type as the
    // fetched column.
    const std::vector<QByteArray> got = FolderTrail(path);
    QCOMPARE(QList<QByteArray>(got.begin(), got.end()), trail);
}

void PathsTest::fullPath_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("path");
#ifdef Q_OS_WIN
    QTest::newRow("folder") << QByteArray("C:\\data") << QByteArray("a.3dz")
                            << QByteArray("C:\\data\\a.3dz");
    QTest::newRow("root keeps its one separator")
        << QByteArray("C:\\") << QByteArray("a.3dz") << QByteArray("C:\\a.3dz");
    // The slash typed by the user already separates, so no backslash is added after it, and it is
    // not turned into one either.
    QTest::newRow("folder typed with a separator at its end")
        << QByteArray("sub/") << QByteArray("a.3dz") << QByteArray("sub/a.3dz");
#else
    QTest::newRow("folder") << QByteArray("/data") << QByteArray("a.3dz")
                            << QByteArray("/data/a.3dz");
    QTest::newRow("root keeps its one separator")
        << QByteArray("/") << QByteArray("a.3dz") << QByteArray("/a.3dz");
    QTest::newRow("folder typed with a separator at its end")
        << QByteArray("sub/") << QByteArray("a.3dz") << QByteArray("sub/a.3dz");
    QTest::newRow("bytes pass unchanged")
        << QByteArray("/d\xff") << QByteArray("\xe9.3dz") << QByteArray("/d\xff/\xe9.3dz");
#endif
}

void PathsTest::fullPath()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, path);
    QCOMPARE(FullPath(folder, name), path);
}

void PathsTest::subfolderPath_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("path");
#ifdef Q_OS_WIN
    QTest::newRow("folder") << QByteArray("C:\\data") << QByteArray("sub")
                            << QByteArray("C:\\data\\sub");
    QTest::newRow("drive root, one separator")
        << QByteArray("C:\\") << QByteArray("sub") << QByteArray("C:\\sub");
    // A share's root ends in a separator as a drive root does, so joining must not add a second
    // one.
    QTest::newRow("UNC root, one separator")
        << QByteArray("\\\\srv\\share\\") << QByteArray("sub") << QByteArray("\\\\srv\\share\\sub");
#else
    QTest::newRow("folder") << QByteArray("/data") << QByteArray("sub") << QByteArray("/data/sub");
    QTest::newRow("root, one separator")
        << QByteArray("/") << QByteArray("sub") << QByteArray("/sub");
#endif
}

void PathsTest::subfolderPath()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, path);
    QCOMPARE(SubfolderPath(folder, name), path);
}

void PathsTest::lastComponent_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("last");
#ifdef Q_OS_WIN
    QTest::newRow("drive root") << QByteArray("C:\\") << QByteArray("C:\\");
    QTest::newRow("folder") << QByteArray("C:\\Data\\Models") << QByteArray("Models");
    // A root has no name of its own, so it stands for itself, in the same completed form with a
    // closing separator that the folder trail gives it.
    QTest::newRow("UNC root") << QByteArray("\\\\srv\\share") << QByteArray("\\\\srv\\share\\");
    QTest::newRow("UNC folder") << QByteArray("\\\\srv\\share\\dir") << QByteArray("dir");
#else
    QTest::newRow("root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("folder") << QByteArray("/home/ann/") << QByteArray("ann");
#endif
}

void PathsTest::lastComponent()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, last);
    QCOMPARE(LastComponent(path), last);
}

void PathsTest::visibleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain and accented letters stay") << u"église_1.3dz"_s << u"église_1.3dz"_s;
    QTest::newRow("emoji stays") << u"\U0001F600.3dz"_s << u"\U0001F600.3dz"_s;
    QTest::newRow("tab, line feed, carriage return") << u"a\tb\nc\rd"_s << u"a\\x09b\\x0Ac\\x0Dd"_s;
    QTest::newRow("other C0 controls and DEL") << u"\x01\x1B\x7F"_s << u"\\x01\\x1B\\x7F"_s;
    QTest::newRow("C1 control") << u"a\u0085b"_s << u"a\\u{0085}b"_s;
    // U+202E turns the text after it right to left, so unmarked this name would be drawn as
    // evilexe.zdz and hide its real extension.
    QTest::newRow("reordering") << u"evil\u202Ezdz.exe"_s << u"evil\\u{202E}zdz.exe"_s;
    QTest::newRow("zero-width space") << u"zw\u200Bsp.3dz"_s << u"zw\\u{200B}sp.3dz"_s;
    QTest::newRow("joiners, word joiner, BOM")
        << u"\u200C\u200D\u2060\uFEFF"_s << u"\\u{200C}\\u{200D}\\u{2060}\\u{FEFF}"_s;
    QTest::newRow("line and paragraph separators")
        << u"a\u2028b\u2029c"_s << u"a\\u{2028}b\\u{2029}c"_s;
    QTest::newRow("soft hyphen") << u"a\u00ADb"_s << u"a\\u{00AD}b"_s;
    QTest::newRow("other default-ignorables")
        << u"\u034F\u3164\uFE0F"_s << u"\\u{034F}\\u{3164}\\u{FE0F}"_s;
    // This character takes two UTF-16 units but gets one mark with its full code point, so
    // surrogate pairs must be joined before the check.
    QTest::newRow("tag character beyond the BMP") << u"a\U000E0041"_s << u"a\\u{E0041}"_s;
    // Without the doubling, a name that really holds the characters \x41 could not be told from a
    // mark.
    QTest::newRow("a backslash that would start a mark is doubled")
        << u"a\\x41\\u{41}.3dz"_s << u"a\\\\x41\\\\u{41}.3dz"_s;
    // Two backslashes come before a tab. They double to four, and the tab's mark \x09 brings its
    // own, which makes five in a row. Left single, they would blur where the mark begins.
    QTest::newRow("backslashes before a mark are doubled") << u"a\\\\\t"_s << u"a\\\\\\\\\\x09"_s;
    QTest::newRow("other backslashes stay")
        << u"C:\\temp\\new\\x4\\xab\\u{}\\"_s << u"C:\\temp\\new\\x4\\xab\\u{}\\"_s;
}

void PathsTest::displayName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("printable ASCII") << QByteArray("a b.3dz") << u"a b.3dz"_s;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.3dz") << u"café.3dz"_s;
    // The literal is split because a \x escape takes every hex digit that follows: the b of the
    // name would otherwise join \xa5. Other rows below are split for the same reason.
    QTest::newRow("a default-ignorable character not assigned yet") << QByteArray("a\xe2\x81\xa5"
                                                                                  "b.3dz")
                                                                    << u"a\\u{2065}b.3dz"_s;
    QTest::newRow("control") << QByteArray("a\x1b.3dz") << u"a\\x1B.3dz"_s;
    QTest::newRow("bytes that are not UTF-8 by their value")
        << QByteArray("caf\xe9\xff.3dz") << u"caf\\xE9\\xFF.3dz"_s;
    // These three bytes are the valid encoding of U+FFFD. Finding that character after decoding is
    // therefore no proof of a bad byte; validity has to be judged from the bytes.
    QTest::newRow("U+FFFD itself stays") << QByteArray("\xef\xbf\xbd") << u"\uFFFD"_s;
    QTest::newRow("a byte-order mark at the start") << QByteArray("\xef\xbb\xbf"
                                                                  "a.3dz")
                                                    << u"\\u{FEFF}a.3dz"_s;
    // Only the first EF is stray. Decoding must resume at the very next byte, or the whole mark EF
    // BB BF after it would be lost into single bytes.
    QTest::newRow("a byte-order mark after a stray byte")
        << QByteArray("\xef\xef\xbb\xbf") << u"\\xEF\\u{FEFF}"_s;
    // ED A0 80 would decode to the surrogate U+D800, which UTF-8 does not allow, so each of its
    // bytes is shown by value. The overlong C0 AF, which would otherwise pass for a slash, is
    // treated alike.
    QTest::newRow("a surrogate's bytes") << QByteArray("\xed\xa0\x80") << u"\\xED\\xA0\\x80"_s;
    QTest::newRow("an overlong form") << QByteArray("\xc0\xaf") << u"\\xC0\\xAF"_s;
    // E2 82 begins a three-byte sequence that the letter a breaks off. Both bytes get marks, the a
    // is kept, and the complete E2 82 AC after it still decodes to the euro sign.
    QTest::newRow("a sequence cut short, then a letter") << QByteArray("\xe2\x82"
                                                                       "a\xe2\x82\xac")
                                                         << u"\\xE2\\x82a€"_s;
    QTest::newRow("a backslash before a stray byte") << QByteArray("\\\xff") << u"\\\\\\xFF"_s;
    QTest::newRow("a backslash that would read as a mark")
        << QByteArray("a\\xFF.3dz") << u"a\\\\xFF.3dz"_s;
}

// Each name shows as exactly one text: a name of the bytes that another
// name's marks spell out shows differently.
void PathsTest::displayName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QCOMPARE(DisplayName(name), shown);
}

// Every character that draws nothing or breaks the line shows in a form
// every font has, so that no two names look alike.
void PathsTest::visibleText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(VisibleText(text), shown);
}

void PathsTest::extendedPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("extended");
#ifdef Q_OS_WIN
    // QDir gives the current folder with forward slashes, but an extended path needs backslashes,
    // so the expected text is converted first.
    const QString current = QDir::toNativeSeparators(QDir::currentPath());
    QTest::newRow("a device's name is a file")
        << QByteArray("C:\\Data\\CON.3dz") << u"\\\\?\\C:\\Data\\CON.3dz"_s;
    QTest::newRow("a drive's root, its separator doubled")
        << QByteArray("C:\\\\nul.3dz") << u"\\\\?\\C:\\nul.3dz"_s;
    QTest::newRow("a share") << QByteArray("\\\\server\\share\\models\\aux.3dz")
                             << u"\\\\?\\UNC\\server\\share\\models\\aux.3dz"_s;
    QTest::newRow("forward slashes, dots")
        << QByteArray("C:/a/./b/../c.3dz") << u"\\\\?\\C:\\a\\c.3dz"_s;
    QTest::newRow("above the root stays at the root")
        << QByteArray("C:\\..\\..\\x.3dz") << u"\\\\?\\C:\\x.3dz"_s;
    // After the prefix a dot is an ordinary name, so resolving it here would point to a different
    // file.
    QTest::newRow("already extended")
        << QByteArray("\\\\?\\C:\\x\\.\\y") << u"\\\\?\\C:\\x\\.\\y"_s;
    QTest::newRow("relative, from the current folder")
        << QByteArray("sub\\com1.3dz") << u"\\\\?\\"_s + current + u"\\sub\\com1.3dz"_s;
    // Ordinary Windows path handling strips such endings, which would open another file or none.
    QTest::newRow("a dot or a space at a name's end stays")
        << QByteArray("C:\\Data\\dot.\\space \\a.3dz") << u"\\\\?\\C:\\Data\\dot.\\space \\a.3dz"_s;
    QTest::newRow("a long path") << QByteArray("C:\\") + QByteArray(300, 'a') + "\\b.3dz"
                                 << u"\\\\?\\C:\\"_s + QString(300, u'a') + u"\\b.3dz"_s;
#endif
}

// On Windows every file is opened by the form of its path that the system
// takes as it is.
void PathsTest::extendedPath()
{
#ifdef Q_OS_WIN
    QFETCH(QByteArray, path);
    QFETCH(QString, extended);
    QCOMPARE(QString::fromStdWString(ExtendedPath(path)), extended);
#else
    // Off Windows the table has columns but no rows, and Qt Test still calls the slot once. The
    // fetches stay in the Windows branch because there would be nothing to fetch.
    QSKIP("Windows' extended paths");
#endif
}

void PathsTest::elidedMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short stays") << u"/data/a.3dz"_s << 80 << u"/data/a.3dz"_s;
    // Guards the order of the tests: the length is compared with 7 itself. Comparing it with two
    // halves of 3 would shorten a text that fits.
    QTest::newRow("as long as the most, at an odd most") << u"abcdefg"_s << 7 << u"abcdefg"_s;
    // The limit counts the kept characters, half at each end, and not the ellipsis: 6 gives abc
    // and hij, seven characters in all.
    QTest::newRow("the middle left out") << u"abcdefghij"_s << 6 << u"abc…hij"_s;
    // Three UTF-16 units at each end would split both emoji, as each takes two units. The cut
    // moves outward to a whole character, so fewer than 6 units remain.
    QTest::newRow("an emoji is not cut") << u"ab\U0001F600cdefgh\U0001F600ij"_s << 6 << u"ab…ij"_s;
    // The third unit is the e, whose accent is a separate unit after it, and the tail would begin
    // with the accent of the h. Both letters are left out whole.
    QTest::newRow("a letter keeps its accent") << u"abe\u0301defgh\u0301ij"_s << 6 << u"ab…ij"_s;
}

// A path shortened for a message: its head and tail, cut between whole
// characters, and a text that fits as it is.
void PathsTest::elidedMiddle()
{
    QFETCH(QString, text);
    QFETCH(int, longest);
    QFETCH(QString, shown);
    QCOMPARE(ElidedMiddle(text, longest), shown);
}

// No application object is created, so what is tested here has to work without one. The moc output
// is included below because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_APPLESS_MAIN(PathsTest)
#include "tst_paths.moc"
