#pragma once

// What the benchmark families share: the folders they time, the window that
// scans them, and the way a timed step waits for the window to settle.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <time.h>

class Form1;
class QWidget;

// The most files the table shows.
inline constexpr int largest = 32766;
// The entries of the sparse folder, of which three match.
inline constexpr int sparseEntries = 1000000;
// Search texts: one keeps 1 row in 100, the other every other row.
inline const QString keepsOneIn100 = QStringLiteral("qq");
inline const QString keepsEveryOther = QStringLiteral("ev");

// A folder of `count` files of 64 random bytes whose header fields say which
// filters keep them, with extensions in mixed case and a few decoys that must
// not be listed.
class Folder
{
public:
    explicit Folder(int count);

    QString Path() const { return m_dir.path(); }
    int Count() const { return m_count; }

private:
    void Write(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
    int m_count;
};

// The folder of `count` files, made once and kept for the whole run, its
// files in the page cache.
Folder& FolderOf(int count);

// A tree of `folders` folders of `files` files each, for orvanel-list -r.
class Tree
{
public:
    Tree(int folders, int files);
    QString Path() const { return m_dir.path(); }
    QStringList Folders() const;

private:
    QTemporaryDir m_dir;
};

// The tree of 100 folders of 1,000 files.
const Tree& TheTree();
// The syscall floor over the tree: the root listed, then each folder; the
// rows it read.
size_t TreeFloor();

// Lets the window handle what is queued, round after round, until a round
// paints nothing more: what the user sees is then final. Paints the table's
// viewport if nothing did. A timed step so ends with the window as the user
// sees it, the table painted once.
void Settle(QWidget& window, QWidget& table);
void Settle(Form1& form);

// A shown window per folder size, with the folder opened and scanned once.
Form1& WindowOf(int count);

void Search(Form1& form, const QString& text);
void Restore(Form1& form);

double SecondsSince(const timespec& start);

// Lets the windows and folders go, before the application object does.
void ReleaseFixtures();
