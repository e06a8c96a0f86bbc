// The yardstick for start-up time and memory: a Qt Widgets program with one
// table view and one list view, built like Orvanel and quitting the same way.
#include "benchhooks.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(470, 554);
    QStandardItemModel table(1, 2);
    auto* tableView = new QTableView(&window);
    tableView->setModel(&table);
    tableView->setGeometry(8, 10, 291, 521);
    QStandardItemModel list(5, 1);
    auto* listView = new QListView(&window);
    listView->setModel(&list);
    listView->setGeometry(316, 6, 149, 321);
    BenchHooks::QuitAfterFirstPaint(window);
    window.show();
    return QApplication::exec();
}
