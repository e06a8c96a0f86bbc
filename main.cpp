#include "form1.h"
#include "librarysearch.h"

#include <QApplication>

#ifdef ORVANEL_BENCH_HOOKS
#include "benchhooks.h"
#endif

int main(int argc, char* argv[])
{
    KeepLibrariesOutOfCurrentFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanel"));
    Form1 window;
#ifdef ORVANEL_BENCH_HOOKS
    BenchHooks::QuitAfterFirstPaint(window);
#endif
    window.show();
    return QApplication::exec();
}
