/*
 * Starts the program: the raw arguments decide which application object is made, the parser then
 * reads them, the current folder is settled, and the window opens there. A problem with the start
 * folder does not stop the start; it is kept until there is a window to report it.
 */
#include "arguments.h"
#include "form1.h"
#include "librarysearch.h"
#include "startfolder.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// After --, every argument is a folder, whatever it is called.
bool AsksForHelpOrVersion(int argc, char* argv[])
{
    // Only whole arguments count, and the search ends at "--": `-- --help` asks for a folder
    // called "--help", not for the help text.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Comes before the application object, since making that can already load plugins.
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
        "Orvanel",
        "Shows the header text of the .3dz files of a folder.\n"
        "It opens in FOLDER as if started there, or in the folder of a FILE given (a file "
        "dropped on the program), and in the current folder when none is given (in Documents, "
        "or the home folder, when the current folder is the program's own, the system's or "
        "the root). A folder that cannot be opened, or more than one, is told in a message, "
        "and the window opens in the current folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QCoreApplication::translate("Orvanel", "The folder to open."),
                                 QStringLiteral("[FOLDER|FILE]"));
    // For help, version or an unknown option this prints and exits the process, so what follows
    // runs only for a normal start.
    parser.process(CarriedArguments(argc, argv));

    // The start folder, entered before the window reads the current one.
    const QStringList given = parser.positionalArguments();
    std::optional<Failure> startFailure;
    if (given.isEmpty())
        EnterUsersFolderIfSystemsChosen();
    // With two or more folders none is entered: the current folder stays, and the message gets the
    // first name and the count.
    if (given.size() == 1) {
        if (std::optional<Failure> failure = EnterStartFolder(NativeArgument(given.front())))
            startFailure.emplace(*failure);
    } else if (given.size() > 1) {
        startFailure.emplace(TooManyStartFolders(NativeArgument(given.front()), int(given.size())));
    }
    // Set before the window is shown, because desktops such as those on Wayland match a window to
    // its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanel.Orvanel"));
    // Declared after `app`, so it is destroyed first; a widget must not outlive the application
    // object.
    Form1 window;
    if (startFailure)
        window.ReportWhenShown(*startFailure);
    window.show();
    return QApplication::exec();
}
