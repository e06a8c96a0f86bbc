#include "failure.h"
#include "librarysearch.h"
#include "lister.h"
#include "nativename.h"
#include "paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// Whole lines go out together, a block of them at a time (one line at a
// time to a terminal): a run stopped by Ctrl+C leaves its output whole up to
// the last line written. A closed output (orvanel-list | head) ends the run
// without a word: on Unix by SIGPIPE, elsewhere here.
constexpr qsizetype blockSize = qsizetype(64) * 1024;
QByteArray pending;
bool lineByLine = false;

// Ctrl+C asks the run to stop; it does so between two files, after writing
// the lines it has, and then ends as an interrupted program does.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void Interrupt(int)
{
    interrupted = 1;
}

void CatchInterrupt()
{
#ifdef Q_OS_WIN
    // Ctrl+Break is the console's other interrupt, and the one that reaches
    // a program started in a process group of its own.
    std::signal(SIGINT, &Interrupt);
    std::signal(SIGBREAK, &Interrupt);
#else
    // Restarted, a write that Ctrl+C comes in the middle of ends whole.
    struct sigaction action
    {
    };
    action.sa_handler = &Interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
}

QString ProgressText(qint64 folders, qint64 files)
{
    const QString foldersRead =
        folders == 1 ? Orvanel::tr("1 folder") : Orvanel::tr("%1 folders").arg(folders);
    const QString filesRead =
        files == 1 ? Orvanel::tr("1 file read") : Orvanel::tr("%1 files read").arg(files);
    return foldersRead + QStringLiteral(", ") + filesRead;
}

void Flush()
{
    if (pending.isEmpty())
        return;
    if (std::fwrite(pending.constData(), 1, size_t(pending.size()), stdout) !=
            size_t(pending.size()) ||
        std::fflush(stdout) != 0)
        std::_Exit(1);
    pending.clear();
}

void Write(const QByteArray& lines)
{
    pending += lines;
    if (lineByLine || pending.size() >= blockSize)
        Flush();
}

void Say(const QString& message)
{
    std::fputs((QStringLiteral("orvanel-list: ") + message + u'\n').toUtf8().constData(), stderr);
}

[[noreturn]] void UsageError(const QString& message)
{
    Say(message + u' ' + Orvanel::tr("See “orvanel-list --help”."));
    std::exit(2);
}

} // namespace

int main(int argc, char* argv[])
{
    KeepLibrariesOutOfCurrentFolder();
#ifdef Q_OS_WIN
    // UTF-8 everywhere, and line breaks as written, as on every system.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    std::signal(SIGPIPE, SIG_DFL);
    // A walk holds a folder open for each level of the tree it is in: a
    // deep tree must not run out of descriptors at the usual soft limit.
    struct rlimit files
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
#endif
    CatchInterrupt();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanel-list"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Orvanel::tr("Lists the header text of every .3dz file of each folder (default: the current "
                    "folder), by the rules of Orvanel's window, as TSV, CSV or JSON Lines.\n"
                    "A file or folder that cannot be read is named on stderr, and the exit status "
                    "is 1; usage errors exit with 2."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption recursive(
        {QStringLiteral("r"), QStringLiteral("recursive")},
        Orvanel::tr("Every folder below as well; hidden folders are left out, and links to folders "
                    "are not followed."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    Orvanel::tr("tsv (the default, as the window copies), csv "
                                                "(RFC 4180) or json (JSON Lines)."),
                                    QStringLiteral("format"), QStringLiteral("tsv"));
    const QCommandLineOption noTitles(QStringLiteral("no-titles"), Orvanel::tr("No title line."));
    const QCommandLineOption hex(
        QStringLiteral("hex"),
        Orvanel::tr("The 14 header bytes in hexadecimal, as one more column."));
    parser.addOptions({recursive, format, noTitles, hex});
    parser.addPositionalArgument(QStringLiteral("folder"), Orvanel::tr("The folders to list."),
                                 QStringLiteral("[FOLDER...]"));
    if (!parser.parse(QCoreApplication::arguments()))
        UsageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    Lister::Options options;
    const QString chosen = parser.value(format);
    if (chosen == u"tsv")
        options.format = Lister::Format::Tsv;
    else if (chosen == u"csv")
        options.format = Lister::Format::Csv;
    else if (chosen == u"json")
        options.format = Lister::Format::Json;
    else
        UsageError(Orvanel::tr("Unknown format “%1”: tsv, csv or json.").arg(VisibleText(chosen)));
    options.recursive = parser.isSet(recursive);
    options.titles = !parser.isSet(noTitles);
    options.hex = parser.isSet(hex);

    QList<QByteArray> folders;
    for (const QString& folder : parser.positionalArguments())
        folders << NativeName(folder);
    if (folders.isEmpty())
        folders << CurrentFolder();

    // On a terminal, a long run says how far it is, on one line.
    const bool terminal = isatty(fileno(stderr)) != 0;
    lineByLine = isatty(fileno(stdout)) != 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastShown = -1;
    Lister::Sinks sinks;
    sinks.output = &Write;
    sinks.problem = [&](const QString& message) {
        Flush();
        if (lastShown >= 0)
            std::fputs("\r\033[K", stderr);
        Say(message);
    };
    sinks.progress = [&](qint64 foldersRead, qint64 filesRead) {
        // Each folder's lines are out once it is read.
        Flush();
        const qint64 now = clock.elapsed();
        if (!terminal || now < 1000 || (lastShown >= 0 && now - lastShown < 100))
            return;
        lastShown = now;
        const QString line =
            u'\r' + ProgressText(foldersRead, filesRead) + QStringLiteral("\033[K");
        std::fputs(line.toUtf8().constData(), stderr);
    };
    sinks.stopped = [] { return interrupted != 0; };
    const bool whole = Lister::List(folders, options, sinks);
    Flush();
    if (lastShown >= 0)
        std::fputs("\r\033[K", stderr);
    if (interrupted) {
        std::fflush(stderr);
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return whole ? 0 : 1;
}
