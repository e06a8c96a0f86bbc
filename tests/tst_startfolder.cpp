/*
 * Starts the process in one folder per data row, calls EnterUsersFolderIfSystemsChosen() and
 * checks both its answer and the folder the process is in afterwards. initTestCase() runs first
 * and settles m_usersFolder, where rows marked true must end; rows marked false must stay where
 * they started. The current directory and HOME belong to the whole process, so a run puts back
 * what it changed.
 */
#include "startfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A start with no folder given, from the folders that the system chooses for
// a program and from one that a user chose.
class StartFolderTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noFolderGiven_data();
    void noFolderGiven();

private:
    QTemporaryDir m_dir;
    QString m_usersFolder;
};

void StartFolderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(u"models"_s));
#ifdef Q_OS_WIN
    m_usersFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    // A home of the test's own, so that entering it is told apart from
    // staying anywhere else.
    QVERIFY(QDir(m_dir.path()).mkpath(u"home"_s));
    m_usersFolder = m_dir.filePath(u"home"_s);
    qputenv("HOME", QFile::encodeName(m_usersFolder));
#endif
    // noFolderGiven() compares canonical paths, which are empty for a missing folder, so the
    // expected folder has to exist.
    QVERIFY2(QFileInfo(m_usersFolder).isDir(), qPrintable(m_usersFolder));
}

void StartFolderTest::noFolderGiven_data()
{
    QTest::addColumn<QString>("start");
    // Empty leaves HOME as initTestCase() set it.
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("toUsersFolder");
    const QString programFolder = QCoreApplication::applicationDirPath();
    QTest::newRow("the program's own folder: the user's folder")
        << programFolder << QString() << true;
    QTest::newRow("a folder the user chose: kept")
        << m_dir.filePath(u"models"_s) << QString() << false;
#ifdef Q_OS_WIN
    const QString system = qEnvironmentVariable("SystemRoot") + u"/System32"_s;
    QTest::newRow("the system folder: the user's folder") << system << QString() << true;
    // The same folder in lower case with a slash at the end, which a plain comparison of strings
    // would miss.
    QTest::newRow("the system folder, written otherwise: the user's folder")
        << QString(system.toLower() + u'/') << QString() << true;
    QTest::newRow("the program's own folder, written in capitals: the user's folder")
        << programFolder.toUpper() << QString() << true;
#else
    // Nothing creates "gone", so in the second row HOME names a missing folder and the start stays
    // at the root.
    QTest::newRow("the root: the home folder") << u"/"_s << QString() << true;
    QTest::newRow("the root, with no home folder there: kept")
        << u"/"_s << m_dir.filePath(u"gone"_s) << false;
#endif
}

void StartFolderTest::noFolderGiven()
{
    QFETCH(QString, start);
    QFETCH(QString, home);
    QFETCH(bool, toUsersFolder);
    const QString saved = QDir::currentPath();
    const QByteArray savedHome = qgetenv("HOME");
    // Set up before the first change, because a failing check returns from the middle of the
    // function.
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(saved);
        if (!home.isEmpty())
            qputenv("HOME", savedHome);
    });
    if (!home.isEmpty())
        qputenv("HOME", QFile::encodeName(home));
    QVERIFY2(QDir::setCurrent(start), qPrintable(start));
    const QString started = QDir::currentPath();
    QCOMPARE(EnterUsersFolderIfSystemsChosen(), toUsersFolder);
    const QString expected = toUsersFolder ? m_usersFolder : started;
    // Canonical on both sides, so that a symbolic link in the temporary path does not count as a
    // difference.
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
             QFileInfo(expected).canonicalFilePath());
}

QTEST_GUILESS_MAIN(StartFolderTest)
#include "tst_startfolder.moc"
