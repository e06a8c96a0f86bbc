#include "bytechar.h"
#include "failure.h"
#include "fixture.h"
#include "headerfile.h"
#include "headertext.h"
#include "interrupted.h"

#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FileBackend)

class HeaderTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsField_data();
    void readsField();
    void windows1252();
    void bytesAboveAsciiFollowTheCodePage();
    void openFailure_data();
    void openFailure();
    void readFailure_data();
    void readFailure();
    void opensReadOnly_data();
    void opensReadOnly();
    void interruptedCallsAreRetriedBoundedly();

private:
    QTemporaryDir m_dir;
    int m_serial = 0;
};

// Each case is the whole file, so short files and bytes outside the field are
// cases of their own.
void HeaderTextTest::readsField_data()
{
    QTest::addColumn<FileBackend>("backend");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");

    const QList<std::tuple<const char*, QByteArray, QString>> cases = {
        {"name then zero bytes", Fixture::HeaderFileBytes("ABC"), u"ABC"_s},
        {"zero byte inside", Fixture::HeaderFileBytes(QByteArray("AB\0CD", 5)), u"ABCD"_s},
        {"tab cr lf dropped", Fixture::HeaderFileBytes("A\tB\rC\nD"), u"ABCD"_s},
        {"spaces kept at both ends", Fixture::HeaderFileBytes(" A B "), u" A B "_s},
        {"only control bytes", Fixture::HeaderFileBytes("\x01\x02\x1f"), QString()},
        {"fourteen printable", Fixture::HeaderFileBytes("ABCDEFGHIJKLMN"), u"ABCDEFGHIJKLMN"_s},
        {"bytes 1, 2 and 17 on ignored",
         QByteArray("XY") + QByteArray(14, '\0') + QByteArray("ZZZZ"), QString()},
        {"tilde and DEL pass", Fixture::HeaderFileBytes("~\x7f"), u"~\u007f"_s},
        {"high bytes by code page", Fixture::HeaderFileBytes("\x80\x81\x9f\xa0\xe9\xff"),
         u"\u20ac\u0081\u0178\u00a0\u00e9\u00ff"_s},
        {"empty file", QByteArray(), QString()},
        {"two-byte file", QByteArray("AB"), QString()},
        {"short file gives what it has", QByteArray("xxHEL\0LO", 8), u"HELLO"_s},
        {"file of exactly 16 bytes", QByteArray("xx0123456789ABCD"), u"0123456789ABCD"_s},
    };
    for (const FileBackend backend : AvailableFileBackends()) {
        const char* backendName = backend == FileBackend::Qt ? "qt" : "posix";
        for (const auto& [tag, file, text] : cases)
            QTest::addRow("%s: %s", backendName, tag) << backend << file << text;
    }
}

void HeaderTextTest::readsField()
{
    QFETCH(FileBackend, backend);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);

    const QByteArray path = Fixture::Native(m_dir.filePath(u"case%1.3dz"_s.arg(++m_serial)));
    Fixture::WriteBytes(path, file);
    HeaderFile header(path, backend);
    QCOMPARE(ReadHeaderText(header), text);
    QVERIFY(header.IsOpen());
    header.Close();
    QVERIFY(!header.IsOpen());
}

void HeaderTextTest::windows1252()
{
    // The five bytes Windows-1252 leaves open map as Windows maps them, and
    // no byte maps to nothing.
    for (const unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        QCOMPARE(Windows1252Char(byte).unicode(), char16_t(byte));
    QCOMPARE(Windows1252Char(0x80).unicode(), char16_t(0x20AC));
    QCOMPARE(Windows1252Char(0x9C).unicode(), char16_t(0x0153));
    for (int byte = 32; byte < 256; ++byte)
        QVERIFY(!Windows1252Char(uchar(byte)).isNull());
}

// Bytes 128 to 255 go through the system's ANSI code page on Windows, and
// through Windows-1252 elsewhere; the table below holds for code page 1252.
void HeaderTextTest::bytesAboveAsciiFollowTheCodePage()
{
#ifdef Q_OS_WIN
    if (GetACP() != 1252)
        QSKIP("the system's ANSI code page is not 1252");
#endif
    const QList<std::pair<unsigned char, char16_t>> table = {
        {0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x99, 0x2122},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unit] : table)
        QCOMPARE(CharOfByte(byte).unicode(), unit);
    for (int byte = 32; byte < 256; ++byte)
        QCOMPARE(CharOfByte(uchar(byte)), Windows1252Char(uchar(byte)));
}

void HeaderTextTest::openFailure_data()
{
    QTest::addColumn<FileBackend>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const FileBackend backend : AvailableFileBackends()) {
        const char* backendName = backend == FileBackend::Qt ? "qt" : "posix";
        QTest::addRow("%s: missing", backendName)
            << backend << u"missing"_s << Fixture::MissingFileReason();
        QTest::addRow("%s: folder", backendName)
            << backend << u"folder"_s << u"it is a folder, not a file"_s;
#ifdef Q_OS_UNIX
        // Opened for reading, a FIFO without a writer would block.
        QTest::addRow("%s: fifo", backendName)
            << backend << u"fifo"_s << u"it is not a regular file"_s;
#endif
    }
}

void HeaderTextTest::openFailure()
{
    QFETCH(FileBackend, backend);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = m_dir.filePath(u"%1%2.3dz"_s.arg(kind).arg(++m_serial));
    Fixture::MakeEntry(path, kind);
    const int before = Fixture::OpenDescriptors();
    try {
        HeaderFile header(Fixture::Native(path), backend);
        QFAIL("something other than a file opened");
    } catch (const Failure& failure) {
        QVERIFY2(failure.Message().contains(QDir::toNativeSeparators(path)),
                 qPrintable(failure.Message()));
        QCOMPARE(failure.Subject(), QDir::toNativeSeparators(path));
        // The reason is checked whole, as the message's last words: the
        // path itself may hold any of them.
        QCOMPARE(failure.Message(),
                 u"Cannot open “%1”: %2."_s.arg(QDir::toNativeSeparators(path), reason));
    }
    ORVANEL_CHECK_NO_DESCRIPTOR_LEFT(before);
}

void HeaderTextTest::readFailure_data()
{
    QTest::addColumn<FileBackend>("backend");
    for (const FileBackend backend : AvailableFileBackends())
        QTest::newRow(backend == FileBackend::Qt ? "qt" : "posix") << backend;
}

void HeaderTextTest::readFailure()
{
#ifdef Q_OS_LINUX
    // A regular file that cannot be read: an I/O error, never an empty text.
    QFETCH(FileBackend, backend);
    const QByteArray unreadable = Fixture::UnreadableFile();
    if (unreadable.isEmpty())
        QSKIP("this system has no file that opens and cannot be read");
    const QByteArray link = Fixture::Native(m_dir.filePath(u"unreadable%1.3dz"_s.arg(++m_serial)));
    QCOMPARE(::symlink(unreadable.constData(), link.constData()), 0);
    HeaderFile header(link, backend);
    try {
        ReadHeaderText(header);
        QFAIL("unreadable memory gave a header text");
    } catch (const Failure& failure) {
        QVERIFY2(failure.Message().contains(QFile::decodeName(link)),
                 qPrintable(failure.Message()));
        QCOMPARE(failure.Message(),
                 u"Cannot read “%1”: %2."_s.arg(QFile::decodeName(link), SystemErrorText(EIO)));
    }
#else
    QSKIP("needs a file that opens and cannot be read");
#endif
}

// The descriptor behind a header file can read and do nothing else.
void HeaderTextTest::opensReadOnly_data()
{
    readFailure_data();
}

void HeaderTextTest::opensReadOnly()
{
#ifdef Q_OS_LINUX
    QFETCH(FileBackend, backend);
    const QByteArray path = Fixture::Native(m_dir.filePath(u"plain%1.3dz"_s.arg(++m_serial)));
    Fixture::WriteBytes(path, Fixture::HeaderFileBytes("R"));
    HeaderFile header(path, backend);
    const QList<int> flags = Fixture::OpenFlagsOf(path);
    QCOMPARE(flags.size(), 1);
    QCOMPARE(flags[0] & O_ACCMODE, O_RDONLY);
    QCOMPARE(flags[0] & (O_APPEND | O_NONBLOCK), O_NONBLOCK);
    header.Close();
    QCOMPARE(Fixture::OpenFlagsOf(path).size(), 0);
#else
    QSKIP("reads open descriptors from /proc");
#endif
}

// A call that fails with EINTR is tried again, a bounded number of times: a
// file system that answers EINTR for ever must end in a failure, not a spin.
// (A real one needs a FUSE server; the retry is the same code either way.)
void HeaderTextTest::interruptedCallsAreRetriedBoundedly()
{
    int calls = 0;
    const auto alwaysInterrupted = [&calls] {
        ++calls;
        errno = EINTR;
        return -1;
    };
    QCOMPARE(RetryInterrupted(alwaysInterrupted), -1);
    QCOMPARE(errno, EINTR);
    QCOMPARE(calls, 1 + interruptedRetries);

    calls = 0;
    const auto answersOnTheThirdCall = [&calls] {
        if (++calls < 3) {
            errno = EINTR;
            return -1;
        }
        return 14;
    };
    QCOMPARE(RetryInterrupted(answersOnTheThirdCall), 14);
    QCOMPARE(calls, 3);

    calls = 0;
    const auto otherError = [&calls] {
        ++calls;
        errno = EIO;
        return -1;
    };
    QCOMPARE(RetryInterrupted(otherError), -1);
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(HeaderTextTest)
#include "tst_headertext.moc"
