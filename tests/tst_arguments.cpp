/*
 * Sends raw argument bytes through CarriedArguments into strings and back through NativeArgument,
 * using byte strings that plain UTF-8 decoding would alter or confuse. Each row gives two
 * different arguments: the first travels alone and inside both forms of an option, the second only
 * alone.
 */
#include "arguments.h"

#include <QCommandLineParser>
#include <QTest>

using namespace Qt::StringLiterals;

// Every argument comes back as the bytes the system gave, whole or cut out
// of an option by the parser, and two different arguments never carry
// alike.
class ArgumentsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytesComeBack_data();
    void bytesComeBack();
};

void ArgumentsTest::bytesComeBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("other");
    QTest::newRow("ASCII") << QByteArray("models/a b.3dz") << QByteArray("models/a_b.3dz");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QByteArray("cafe");
    // Neither FF nor FE can occur in UTF-8, so plain decoding turns both into U+FFFD and the two
    // names into one.
    QTest::newRow("two bytes that are not UTF-8 and decode alike")
        << QByteArray("\xff.tsv") << QByteArray("\xfe.tsv");
    QTest::newRow("Latin-1 beside its UTF-8")
        << QByteArray("caf\xe9.tsv") << QByteArray("caf\xc3\xa9.tsv");
    // ED B2 80 is the three-byte pattern of U+DC80, a surrogate, which UTF-8 does not allow.
    QTest::newRow("an escape's own text beside the byte")
        << QByteArray("\xed\xb2\x80") << QByteArray("\x80");
    // F0 90 82 80 is U+10080, in UTF-16 the pair D800 DC80; without its last byte the sequence is
    // invalid.
    QTest::newRow("a character whose low surrogate is an escape's")
        << QByteArray("\xf0\x90\x82\x80") << QByteArray("\xf0\x90\x82");
    QTest::newRow("an encoded surrogate, an overlong NUL")
        << QByteArray("\xed\xa0\x80\xc0\x80") << QByteArray("\xed\xa0\x80");
    // The literal is split because the a would otherwise be read as another digit of \xbf.
    QTest::newRow("a byte-order mark, first and after a stray byte")
        << QByteArray("\xef\xbb\xbf"
                      "a\xff\xef\xbb\xbf")
        << QByteArray("a\xff");
    QTest::newRow("a cut sequence at the end") << QByteArray("ab\xe2\x82") << QByteArray("ab\xe2");
}

void ArgumentsTest::bytesComeBack()
{
#ifdef Q_OS_WIN
    QSKIP("Windows gives its arguments as text");
#else
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, other);
    const QByteArray option = "--output=" + bytes;
    const QByteArray compact = "-o" + bytes;
    QByteArray program("orvanel-list");
    std::vector<char*> argv{
        program.data(), const_cast<char*>(bytes.constData()), const_cast<char*>(other.constData()),
        const_cast<char*>(option.constData()), const_cast<char*>(compact.constData())};
    const QStringList carried = CarriedArguments(int(argv.size()), argv.data());
    QCOMPARE(carried.size(), 5);
    QCOMPARE(NativeArgument(carried[1]), bytes);
    QCOMPARE(NativeArgument(carried[2]), other);
    QVERIFY(carried[1] != carried[2]);
    // The parser cuts the value out of either form of the option.
    for (int at : {3, 4}) {
        QCommandLineParser parser;
        parser.addOption({{u"o"_s, u"output"_s}, u"output"_s, u"FILE"_s});
        // The first string is taken as the program's name, so carried[0] must precede the option;
        // parse() reports an error by returning false, where process() would exit.
        QVERIFY(parser.parse({carried[0], carried[at]}));
        QCOMPARE(NativeArgument(parser.value(u"output"_s)), bytes);
    }
#endif
}

QTEST_GUILESS_MAIN(ArgumentsTest)
#include "tst_arguments.moc"
