#include "failure.h"
#include "librarysearch.h"
#include "lister.h"
#include "nativename.h"
#include "paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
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
// the lines of the files read before the first one not yet read, and then
// ends as an interrupted program does.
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
    // Past what an int counts, the plural form of the largest int is right.
    const auto count = [](qint64 n) { return int(std::min<qint64>(n, INT_MAX)); };
    return Orvanel::tr("%n folder(s)", nullptr, count(folders)) + QStringLiteral(", ") +
           Orvanel::tr("%n file(s) read", nullptr, count(files));
}

// Where the lines go: standard output, or the file of --output.
std::FILE* output = stdout;
QString outputName;

// A failed write of the output ends the run at once, with its own status,
// so that a script never takes a cut table for a whole one.
constexpr int cannotWriteStatus = 4;
[[noreturn]] void CannotWrite(int error);

void Flush()
{
    if (pending.isEmpty())
        return;
    errno = 0;
    if (std::fwrite(pending.constData(), 1, size_t(pending.size()), output) !=
            size_t(pending.size()) ||
        std::fflush(output) != 0)
        CannotWrite(errno);
    pending.clear();
}

void Write(const QByteArray& lines)
{
    pending += lines;
    if (lineByLine || pending.size() >= blockSize)
        Flush();
}

// The output written whole and closed, its close checked: a full disk or a
// quota can fail it there.
void Finish()
{
    Flush();
    errno = 0;
    if (std::fclose(output) != 0)
        CannotWrite(errno);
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

void CannotWrite(int error)
{
#ifdef Q_OS_WIN
    // A closed pipe (orvanel-list | more) ends the run without a word, as
    // SIGPIPE does elsewhere.
    if (error == EPIPE || error == EINVAL)
        std::_Exit(cannotWriteStatus);
#endif
    const QString reason = error != 0 ? SystemErrorText(error) : Orvanel::tr("the write failed");
    if (outputName.isEmpty())
        Say(Orvanel::tr("Cannot write the output: %1.").arg(reason));
    else
        Say(Orvanel::tr("Cannot write the output “%1”: %2.").arg(outputName, reason));
    std::_Exit(cannotWriteStatus);
}

// Help and version go to standard output on every system, also where no
// console is attached (Qt's own would open a message box on Windows).
[[noreturn]] void Print(const QString& text)
{
    pending = text.toUtf8();
    Finish();
    std::exit(0);
}

// The arguments as the system gave them: on Unix the bytes, which a name
// that is not UTF-8 needs; Qt's arguments are only for the parser. Each
// folder argument is found among the program's arguments in order.
QList<QByteArray> NativeArguments([[maybe_unused]] int argc, [[maybe_unused]] char* argv[],
                                  const QStringList& positional)
{
    QList<QByteArray> native;
#ifdef Q_OS_WIN
    for (const QString& argument : positional)
        native << NativeName(argument);
#else
    int at = 1;
    for (const QString& argument : positional) {
        while (at < argc && QString::fromLocal8Bit(argv[at]) != argument)
            ++at;
        native << (at < argc ? QByteArray(argv[at++]) : NativeName(argument));
    }
#endif
    return native;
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
    parser.setApplicationDescription(Orvanel::tr(
        "Lists the header text of every .3dz file of each folder (default: the current "
        "folder), and of each file given, by the rules of Orvanel's window.\n"
        "\n"
        "Each line names exactly one file. TSV (for scripts, cut and grep) has the names as "
        "they are, but writes tab, CR, LF and backslash as \\t, \\r, \\n and \\\\, and each "
        "byte that is not UTF-8 as \\xHH. CSV (for spreadsheets) is RFC 4180 with the real "
        "names; a cell that a spreadsheet could run as a formula (=, +, - or @ first, after "
        "any spaces, or a tab, CR or apostrophe first) gets an apostrophe in front. JSON Lines "
        "(for scripts) has the real names, with name_bytes and folder_bytes in hexadecimal "
        "for names that are not UTF-8, the path, and folders and files that could not be "
        "read, with their error.\n"
        "\n"
        "Exit status: 0 when everything was read; 1 when a file or folder could not be read "
        "(each is named on stderr, and the run goes on); 2 for a usage error; 4 when the "
        "output could not be written.\n"
        "\n"
        "To list a name that begins with -, put -- before it (orvanel-list -- -5.3dz)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption recursive(
        {QStringLiteral("r"), QStringLiteral("recursive")},
        Orvanel::tr("Every folder below as well; hidden folders are left out, and links to folders "
                    "are not followed."));
    const QCommandLineOption format(
        QStringLiteral("format"),
        Orvanel::tr("tsv (the default, for scripts), csv "
                    "(RFC 4180, for spreadsheets) or json (JSON Lines)."),
        QStringLiteral("format"), QStringLiteral("tsv"));
    const QCommandLineOption noTitles(QStringLiteral("no-titles"), Orvanel::tr("No title line."));
    const QCommandLineOption hex(
        QStringLiteral("hex"),
        Orvanel::tr("The 14 header bytes in hexadecimal, as one more column."));
    const QCommandLineOption maxDepth(
        QStringLiteral("max-depth"),
        Orvanel::tr("With -r, at most N levels of folders below each folder given."),
        QStringLiteral("N"));
    const QCommandLineOption jobs(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        Orvanel::tr("Reads up to N files at once (default %1, at most %2), which a folder that "
                    "is not in the system's cache, a disk or a file server answers much sooner; "
                    "the output is the same, in the same order. 1 reads one file after the "
                    "other.")
            .arg(Lister::Options::defaultJobs)
            .arg(Lister::Options::mostJobs),
        QStringLiteral("N"));
    const QCommandLineOption outputFile(
        {QStringLiteral("o"), QStringLiteral("output")},
        Orvanel::tr("Writes the output to FILE, in UTF-8 whatever the shell does; it is the only "
                    "file the program ever writes."),
        QStringLiteral("FILE"));
    parser.addOptions({recursive, format, noTitles, hex, maxDepth, jobs, outputFile});
    parser.addPositionalArgument(QStringLiteral("path"),
                                 Orvanel::tr("The folders and .3dz files to list."),
                                 QStringLiteral("[FOLDER|FILE...]"));
    if (!parser.parse(QCoreApplication::arguments()))
        UsageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        Print(parser.helpText());
    if (parser.isSet(QStringLiteral("version")))
        Print(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() +
              u'\n');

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
    if (parser.isSet(maxDepth)) {
        bool number = false;
        options.maxDepth = parser.value(maxDepth).toInt(&number);
        if (!number || options.maxDepth < 0)
            UsageError(Orvanel::tr("--max-depth takes a whole number of 0 or more, not “%1”.")
                           .arg(VisibleText(parser.value(maxDepth))));
    }

    if (parser.isSet(jobs)) {
        bool number = false;
        options.jobs = parser.value(jobs).toInt(&number);
        if (!number || options.jobs < 1 || options.jobs > Lister::Options::mostJobs)
            UsageError(Orvanel::tr("--jobs takes a whole number from 1 to %1, not “%2”.")
                           .arg(Lister::Options::mostJobs)
                           .arg(VisibleText(parser.value(jobs))));
    }

    QList<QByteArray> paths = NativeArguments(argc, argv, parser.positionalArguments());
    if (paths.isEmpty())
        paths << CurrentFolder();

    if (parser.isSet(outputFile)) {
        outputName = VisibleText(parser.value(outputFile));
#ifdef Q_OS_WIN
        output = _wfopen(reinterpret_cast<const wchar_t*>(parser.value(outputFile).utf16()), L"wb");
#else
        const QList<QByteArray> named = NativeArguments(argc, argv, {parser.value(outputFile)});
        output = std::fopen(named.front().constData(), "wb");
#endif
        if (!output) {
            output = stdout;
            CannotWrite(errno);
        }
    }

    // On a terminal, a long run says how far it is, on one line.
    const bool terminal = isatty(fileno(stderr)) != 0;
    lineByLine = isatty(fileno(output)) != 0;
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
    const bool whole = Lister::List(paths, options, sinks);
    Finish();
    if (lastShown >= 0)
        std::fputs("\r\033[K", stderr);
    if (interrupted) {
        std::fflush(stderr);
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return whole ? 0 : 1;
}
