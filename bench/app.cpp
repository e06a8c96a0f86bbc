// Orvanel's window as the program starts it, quitting after its first paint
// (and, with ORVANEL_BENCH_SCAN, a scan), for start-up and memory figures.
#include "benchhooks.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanel"));
    Form1 window;
    BenchHooks::QuitAfterFirstPaint(window);
    window.show();
    return QApplication::exec();
}
