#include "form1.h"
#include "librarysearch.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool AsksForHelpOrVersion(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    KeepLibrariesOutOfCurrentFolder();
    // --help and --version print and exit, and need no display for it; every
    // other start makes the window, and Qt's own options (-style, -reverse)
    // go to it.
    std::unique_ptr<QCoreApplication> app;
    if (AsksForHelpOrVersion(argc, argv))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "Orvanel", "Shows the header text of the .3dz files of a folder.\n"
                   "It opens in the current folder and takes no other arguments."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(*app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(QCoreApplication::translate(
                                  "Orvanel",
                                  "orvanel takes no arguments; it opens in the current folder.") +
                              u'\n'),
                   stderr);
        parser.showHelp(2);
    }

    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanel.Orvanel"));
    Form1 window;
    window.show();
    return QApplication::exec();
}
