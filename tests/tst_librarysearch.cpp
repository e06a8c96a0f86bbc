#include "librarysearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

// A library planted in the current folder is found there by name until the
// program takes that folder off the search path; after that it is not, by
// LoadLibrary's own search nor by the older one that LoadLibraryEx can ask for.
class tst_librarysearch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plantedLibraryIsNotLoaded();
};

void tst_librarysearch::plantedLibraryIsNotLoaded()
{
    const QString planted = QCoreApplication::applicationDirPath() + u"/orvanel_planted.dll"_s;
    QVERIFY2(QFile::exists(planted), qPrintable(planted));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString& name : {u"before.dll"_s, u"after.dll"_s, u"afterex.dll"_s})
        QVERIFY(QFile::copy(planted, folder.filePath(name)));
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString mark = folder.filePath(u"planted-library-loaded"_s);

    // Without the change the current folder is searched: the test can tell.
    HMODULE before = LoadLibraryW(L"before.dll");
    QVERIFY(before != nullptr);
    QVERIFY(QFile::exists(mark));
    FreeLibrary(before);
    QVERIFY(QFile::remove(mark));

    KeepLibrariesOutOfCurrentFolder();
    HMODULE after = LoadLibraryW(L"after.dll");
    HMODULE afterEx = LoadLibraryExW(L"afterex.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const bool marked = QFile::exists(mark);
    if (after)
        FreeLibrary(after);
    if (afterEx)
        FreeLibrary(afterEx);
    QVERIFY(QDir::setCurrent(home));
    QVERIFY(after == nullptr);
    QVERIFY(afterEx == nullptr);
    QVERIFY(!marked);
}

QTEST_GUILESS_MAIN(tst_librarysearch)
#include "tst_librarysearch.moc"
