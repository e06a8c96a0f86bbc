#include "failure.h"
#include "fixture.h"
#include "headerfile.h"
#include "headertext.h"
#include "interrupted.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

using namespace Qt::StringLiterals;

class HeaderTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsField_data();
    void readsField();
    void bytesAboveAsciiFollowTheCodePage();
    void openFailure_data();
    void openFailure();
    void readFailure();
    void opensReadOnly();
    void fileUnderALeaseOpensOnceTheLeaseIsGiven();
    void detailsSayHowTheTextWasMade_data();
    void detailsSayHowTheTextWasMade();
    void interruptedCallsAreRetriedBoundedly();
    void aFileEndingInTheFieldIsReadPastItsEndOnce();

private:
    QTemporaryDir m_dir;
    int m_serial = 0;
};

// Each case is the whole file, so short files and bytes outside the field are
// cases of their own.
void HeaderTextTest::readsField_data()
{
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
        {"empty file", QByteArray(), QString()},
        {"two-byte file", QByteArray("AB"), QString()},
        {"short file gives what it has", QByteArray("xxHEL\0LO", 8), u"HELLO"_s},
        {"file of exactly 16 bytes", QByteArray("xx0123456789ABCD"), u"0123456789ABCD"_s},
    };
    for (const auto& [tag, file, text] : cases)
        QTest::addRow("%s", tag) << file << text;
}

void HeaderTextTest::readsField()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);

    const QByteArray path = Fixture::Native(m_dir.filePath(u"case%1.3dz"_s.arg(++m_serial)));
    QVERIFY(Fixture::WriteBytes(path, file));
    HeaderFile header(path);
    QCOMPARE(HeaderTextOf(ReadHeaderDetails(header)), text);
    QVERIFY(header.IsOpen());
    header.Close();
    QVERIFY(!header.IsOpen());
}

// Bytes 128 to 255 go through the system's ANSI code page on Windows, and
// through Windows-1252 elsewhere; the table holds for code page 1252, the
// five bytes it leaves undefined mapped as Windows maps them.
void HeaderTextTest::bytesAboveAsciiFollowTheCodePage()
{
#ifdef Q_OS_WIN
    if (GetACP() != 1252)
        QSKIP("the system's ANSI code page is not 1252");
#endif
    const QList<std::pair<unsigned char, char16_t>> table = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x8A, 0x0160},
        {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019},
        {0x99, 0x2122}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unit] : table) {
        const char field[] = {'A', char(byte), 'B'};
        QCOMPARE(HeaderTextOfField(QByteArrayView(field, 3)), u"A"_s + QChar(unit) + u"B"_s);
    }
}

void HeaderTextTest::openFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing"_s << Fixture::MissingFileReason();
    QTest::newRow("folder") << u"folder"_s << u"it is a folder, not a file"_s;
#ifdef Q_OS_UNIX
    // Opened for reading, a FIFO without a writer would block.
    QTest::newRow("fifo") << u"fifo"_s << u"it is not a regular file"_s;
#endif
}

void HeaderTextTest::openFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = m_dir.filePath(u"%1%2.3dz"_s.arg(kind).arg(++m_serial));
    QVERIFY(Fixture::MakeEntry(path, kind));
    const int before = Fixture::OpenDescriptors();
    try {
        HeaderFile header(Fixture::Native(path));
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

void HeaderTextTest::readFailure()
{
#ifdef Q_OS_LINUX
    // A regular file that cannot be read: an I/O error, never an empty text.
    const QByteArray unreadable = Fixture::UnreadableFile();
    if (unreadable.isEmpty())
        QSKIP("this system has no file that opens and cannot be read");
    const QByteArray link = Fixture::Native(m_dir.filePath(u"unreadable%1.3dz"_s.arg(++m_serial)));
    QCOMPARE(::symlink(unreadable.constData(), link.constData()), 0);
    HeaderFile header(link);
    try {
        ReadHeaderDetails(header);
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
void HeaderTextTest::opensReadOnly()
{
#ifdef Q_OS_LINUX
    const QByteArray path = Fixture::Native(m_dir.filePath(u"plain%1.3dz"_s.arg(++m_serial)));
    QVERIFY(Fixture::WriteBytes(path, Fixture::HeaderFileBytes("R")));
    HeaderFile header(path);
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

// A file server holds a lease on a file a client has open, and an open that
// must not wait answers EWOULDBLOCK until the lease is given up: the open
// waits for it, a while. The lease here is the test's own, given up after
// 100 ms.
void HeaderTextTest::fileUnderALeaseOpensOnceTheLeaseIsGiven()
{
#ifdef Q_OS_LINUX
    const QByteArray path = Fixture::Native(m_dir.filePath(u"leased%1.3dz"_s.arg(++m_serial)));
    QVERIFY(Fixture::WriteBytes(path, Fixture::HeaderFileBytes("LEASED")));
    QString text;
    QString failed;
    {
        const Fixture::WriteLease lease(path, std::chrono::milliseconds(100));
        QVERIFY(lease.Opened());
        if (!lease.Error().isEmpty())
            QSKIP(qPrintable(u"no write lease here: "_s + lease.Error()));
        try {
            HeaderFile header(path);
            text = HeaderTextOf(ReadHeaderDetails(header));
        } catch (const Failure& failure) {
            failed = failure.Message();
        }
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(text, u"LEASED"_s);
#else
    QSKIP("leases are Linux's");
#endif
}

void HeaderTextTest::detailsSayHowTheTextWasMade_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("printable bytes") << QByteArray("AB") << qint64(1234)
                                     << u"Header bytes: 41 42\nThe file is 1234 bytes long."_s;
    QTest::newRow("skipped bytes in brackets")
        << QByteArray("A\0B", 3) << qint64(16)
        << u"Header bytes: 41 [00] 42\nThe file is 16 bytes long.\n"
           u"Bytes in brackets are below 32 and left out of the text."_s;
    QTest::newRow("empty file") << QByteArray() << qint64(0)
                                << u"The file holds no header bytes, so its header text is "
                                   u"empty.\nThe file is 0 bytes long."_s;
    QTest::newRow("one byte") << QByteArray() << qint64(1)
                              << u"The file holds no header bytes, so its header text is "
                                 u"empty.\nThe file is 1 byte long."_s;
}

void HeaderTextTest::detailsSayHowTheTextWasMade()
{
    QFETCH(QByteArray, field);
    QFETCH(qint64, size);
    QFETCH(QString, text);
    HeaderDetails details;
    std::copy(field.begin(), field.end(), details.field.begin());
    details.length = quint8(field.size());
    details.fileSize = size;
    QCOMPARE(HeaderDetailsText(details), text);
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

#ifdef Q_OS_LINUX
namespace {

// The read calls this process has made, as the kernel counts them; -1 where
// it does not.
qint64 ReadCalls()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace
#endif

// A file that ends inside the header field is not read again and again up to
// the field's end: its size says where it ends, and it is read past its end
// once at most.
void HeaderTextTest::aFileEndingInTheFieldIsReadPastItsEndOnce()
{
#ifdef Q_OS_LINUX
    if (ReadCalls() < 0)
        QSKIP("the kernel counts no read calls here");
    for (const QByteArray& bytes : {QByteArray("xxTPC-SHORT"), Fixture::HeaderFileBytes("TPC")}) {
        const QByteArray path = Fixture::Native(m_dir.filePath(u"short%1.3dz"_s.arg(++m_serial)));
        QVERIFY(Fixture::WriteBytes(path, bytes));
        HeaderFile file(path);
        // What counting itself costs, then the header's read.
        const qint64 before = ReadCalls();
        const qint64 counting = ReadCalls() - before;
        const qint64 start = ReadCalls();
        const HeaderDetails details = ReadHeaderDetails(file);
        const qint64 reads = ReadCalls() - start - counting;
        QCOMPARE(HeaderTextOfField(details.Field()),
                 QString::fromLatin1(bytes.mid(2, 14)).remove(QChar(u'\0')));
        QVERIFY2(reads <= 2, qPrintable(QString::number(reads)));
    }
#else
    QSKIP("counts Linux's read calls");
#endif
}

QTEST_MAIN(HeaderTextTest)
#include "tst_headertext.moc"
