#include "arguments.h"
#include "commandline.h"
#include "failure.h"
#include "librarysearch.h"
#include "lister.h"
#include "nativename.h"
#include "paths.h"
#include "replacement.h"
#ifdef ORVANEL_XLSX
#include "workbook.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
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
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
// ends as an interrupted program does. On Windows the handler runs on a
// thread of its own: an atomic that needs no lock is safe from both.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Whether the output is being written beside the file it replaces.
std::atomic<bool> replacingNow{false};

extern "C" void Interrupt(int)
{
#ifdef Q_OS_WIN
    interrupted.store(true);
#else
    // A second Ctrl+C ends the run at once: the first waits for the line
    // being written, which a reader that takes no more (a pager held)
    // never lets end. Not while a file is being written beside the one it
    // replaces, which is soon done and must not be left there.
    if (interrupted.exchange(true) && !replacingNow.load()) {
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
    }
#endif
}

// A program started with Ctrl+C ignored (a shell's background job) keeps
// it ignored, as every tool does: the user's Ctrl+C is for the foreground.
void CatchInterrupt()
{
#ifdef Q_OS_WIN
    // A console program started with Ctrl+C ignored never hears it: the
    // console calls no handler then, ours included. Ctrl+Break is the
    // console's other interrupt, and the one that reaches a program started
    // in a process group of its own.
    std::signal(SIGINT, &Interrupt);
    std::signal(SIGBREAK, &Interrupt);
#else
    struct sigaction before
    {
    };
    if (sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
        return;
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

// An output that is a file, or nothing yet, is held back: its lines are
// kept until the walk is done, and it is opened only then, once the walk
// has not met it. No file listed can then be overwritten by the output
// under another name (a hard link, a bind mount, a link in a folder
// listed), nor the output listed as its own input.
QByteArray heldOutput;
bool holdOutput = false;
// The held output, written beside the file it replaces.
Lister::ReplacementFile replacement;
bool replacing = false;

// The progress line on a terminal, drawn over itself on stderr; taken off
// before a message, and before output lines that go to the same terminal,
// and drawn again after them.
class ProgressLine
{
public:
    void Start(bool outputToo)
    {
        m_terminal = isatty(fileno(stderr)) != 0;
        if (!m_terminal)
            return;
        m_sameTerminal = outputToo && SameTerminal();
#ifdef Q_OS_WIN
        // The console takes \033[K for what it is only when asked to; where
        // it cannot be, the line is cleared with spaces.
        HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        m_escapes = GetConsoleMode(console, &mode) &&
                    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
    }
    bool Terminal() const
    {
        return m_terminal;
    }
    bool Shown() const
    {
        return !m_line.isEmpty();
    }
    bool SharesTheOutput() const
    {
        return m_sameTerminal && Shown();
    }

    void Draw(const QByteArray& line)
    {
        QByteArray drawn = QByteArray(1, '\r') + line;
        if (m_escapes)
            drawn += "\033[K";
        else if (m_line.size() > line.size())
            drawn += QByteArray(m_line.size() - line.size(), ' ');
        m_line = line;
        std::fputs(drawn.constData(), stderr);
        std::fflush(stderr);
    }
    // Takes the line off; Redraw puts it back.
    void Erase()
    {
        if (!Shown())
            return;
        if (m_escapes)
            std::fputs("\r\033[K", stderr);
        else
            std::fputs(QByteArray('\r' + QByteArray(m_line.size(), ' ') + '\r').constData(),
                       stderr);
        std::fflush(stderr);
    }
    void Redraw()
    {
        if (Shown())
            Draw(m_line);
    }
    void Clear()
    {
        Erase();
        m_line.clear();
    }

private:
    static bool SameTerminal()
    {
#ifdef Q_OS_WIN
        // A process has one console: both are it when both are consoles.
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
               GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
#else
        struct stat out
        {
        };
        struct stat err
        {
        };
        return ::fstat(fileno(output), &out) == 0 && ::fstat(fileno(stderr), &err) == 0 &&
               out.st_rdev == err.st_rdev;
#endif
    }

    bool m_terminal = false;
    bool m_sameTerminal = false;
    bool m_escapes = true;
    QByteArray m_line;
};
ProgressLine progress;

// A failed write of the output ends the run at once, with its own status,
// so that a script never takes a cut table for a whole one.
constexpr int cannotWriteStatus = 4;
[[noreturn]] void CannotWrite(int error);

void Flush()
{
    if (pending.isEmpty() || holdOutput)
        return;
    const bool overProgress = progress.SharesTheOutput();
    if (overProgress)
        progress.Erase();
    errno = 0;
    if (std::fwrite(pending.constData(), 1, size_t(pending.size()), output) !=
            size_t(pending.size()) ||
        std::fflush(output) != 0)
        CannotWrite(errno);
    pending.clear();
    if (overProgress)
        progress.Redraw();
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
    if (replacing) {
        replacing = false;
        if (!replacement.Commit())
            CannotWrite(errno);
        return;
    }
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
    // The file of before stays as it was.
    replacement.Discard();
    progress.Clear();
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

void PrepareStreams()
{
#ifdef Q_OS_WIN
    // UTF-8 everywhere, and line breaks as written, as on every system.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A standard stream that was closed at start would be the number of
    // the first file opened, and output or messages would go into it: each
    // is held by /dev/null, read-only, so that a write to a closed stream
    // fails as one.
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        if (::fcntl(stream, F_GETFD) == -1 && ::open("/dev/null", O_RDONLY | O_CLOEXEC) != stream)
            std::_Exit(cannotWriteStatus);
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
}

void OpenOutput(const QByteArray& native, const QString& shown, const QList<QByteArray>& paths,
                Lister::Options* hold)
{
    if (const std::optional<QString> refused = Lister::RefusedOutput(native, shown, paths))
        UsageError(*refused);
    outputName = shown;
    if (hold && Lister::OutputIsAFile(native)) {
        hold->output = Lister::OutputIdentity(native);
        holdOutput = true;
        heldOutput = native;
        return;
    }
    // Where no file can be made beside it (a device that looks like a
    // file, a folder that takes no new names), the output is written in
    // place.
    if (!hold && Lister::OutputIsAFile(native) && replacement.Open(native)) {
        replacing = true;
        replacingNow.store(true);
        output = replacement.Stream();
        return;
    }
#ifdef Q_OS_WIN
    output = _wfopen(WideName(native).c_str(), L"wb");
#else
    output = std::fopen(native.constData(), "wb");
#endif
    if (!output) {
        output = stdout;
        CannotWrite(errno);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    KeepLibrariesOutOfCurrentFolder();
    PrepareStreams();
    CatchInterrupt();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanel-list"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANEL_VERSION));

    Lister::CommandLine line = Lister::ParseCommandLine(CarriedArguments(argc, argv));
    switch (line.action) {
    case Lister::CommandLine::Action::UsageError:
        UsageError(line.text);
    case Lister::CommandLine::Action::Help:
        Print(line.text);
    case Lister::CommandLine::Action::Version:
        Print(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() +
              u'\n');
    case Lister::CommandLine::Action::List:
        break;
    }
    if (line.paths.isEmpty())
        line.paths << CurrentFolder();
    if (line.output)
        OpenOutput(*line.output, line.outputText, line.paths, &line.options);

    // On a terminal, a long run says how far it is, on one line.
    lineByLine = !holdOutput && isatty(fileno(output)) != 0;
    progress.Start(lineByLine);
    QElapsedTimer clock;
    clock.start();
    qint64 lastShown = -1;
    Lister::Sinks sinks;
    sinks.output = &Write;
#ifdef ORVANEL_XLSX
    // A workbook is made whole at the end, and written as any output is.
    std::optional<Lister::Workbook> book;
    if (line.options.format == Lister::Format::Xlsx) {
        book.emplace(line.options.titles);
        sinks.row = [&book](const QStringList& cells) { book->AddRow(cells); };
    }
#endif
    sinks.problem = [&](const QString& message) {
        Flush();
        progress.Erase();
        Say(message);
        progress.Redraw();
    };
    sinks.progress = [&](qint64 foldersRead, qint64 filesRead) {
        // Each folder's lines are out once it is read.
        Flush();
        const qint64 now = clock.elapsed();
        if (!progress.Terminal() || now < 1000 || (lastShown >= 0 && now - lastShown < 100))
            return;
        lastShown = now;
        progress.Draw(ProgressText(foldersRead, filesRead).toUtf8());
    };
    sinks.stopped = [] { return interrupted.load(); };
    sinks.outputListed = [&](const QByteArray& path) {
        progress.Clear();
        Say(Orvanel::tr("The output “%1” is “%2”, one of the files to be listed.")
                .arg(outputName, DisplayName(path)) +
            u' ' + Orvanel::tr("See “orvanel-list --help”."));
        // Nothing was written; the readers may still be in a read.
        std::fflush(stderr);
        std::_Exit(2);
    };
    const bool whole = Lister::List(line.paths, line.options, sinks);
#ifdef ORVANEL_XLSX
    if (book) {
        const Lister::Workbook::Made made = book->Close();
        book.reset();
        if (!made.failure.isEmpty()) {
            progress.Clear();
            Say(Orvanel::tr("Cannot write the output “%1”: %2.").arg(outputName, made.failure));
            std::_Exit(cannotWriteStatus);
        }
        Write(made.bytes);
    }
#endif
    if (holdOutput) {
        holdOutput = false;
        OpenOutput(heldOutput, outputName, line.paths, nullptr);
    }
    Finish();
    progress.Clear();
    if (interrupted.load()) {
        std::fflush(stderr);
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
    return whole ? 0 : 1;
}
