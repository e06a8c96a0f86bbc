/*
 * Turns the program's arguments into a CommandLine and judges whether the output it names may be
 * written. ParseCommandLine comes first: it fills the options, paths and output, or ends early
 * with an action for help, version or a usage error, and it compares the output by name only.
 * RefusedOutput, OutputIdentity and OutputIsAFile then ask the file system about that output, so
 * their answers hold for the moment of the call. The first two share Existing, which identifies a
 * file by volume and file number, so that two spellings of one file compare equal.
 */
#include "commandline.h"

#include "arguments.h"
#include "failure.h"
#include "nativename.h"
#include "paths.h"

#include <QCommandLineParser>

#include <climits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdlib>
#include <sys/stat.h>
#endif

namespace Lister {

namespace {

void Describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(Orvanel::tr(
        "Lists the header text of every .3dz file of each folder (default: the current "
        "folder), and of each file given, by the rules of Orvanel's window.\n"
        "\n"
        "Each line names exactly one file. TSV (for scripts, cut and grep) has the names as "
        "they are, but writes tab, CR, LF and backslash as \\t, \\r, \\n and \\\\, and each "
        "byte that is not UTF-8 as \\xHH; on Windows, whose names hold no tab, CR or LF, "
        "nothing is escaped, and paths are as Windows writes them. CSV (for spreadsheets) is RFC "
        "4180 with the real names, in UTF-8 with a byte-order mark first, by which Excel knows "
        "it for UTF-8 (Python reads it with encoding=\"utf-8-sig\"); a cell that a spreadsheet "
        "could run as a formula (=, +, - or @ first, after "
        "any spaces, or a tab, CR or apostrophe first) gets an apostrophe in front. JSON Lines "
        "(for scripts) has the real names, with name_bytes, folder_bytes and path_bytes in "
        "hexadecimal "
        "for names that are not UTF-8, the path, and folders and files that could not be "
        "read, with their error. XLSX (for spreadsheets, with -o) is a workbook of the CSV's "
        "rows whose every cell is a text, so that no name or header text turns into a number, "
        "a date or a formula; a name that is not UTF-8 is written as TSV writes it.\n"
        "\n"
        "Exit status: 0 when everything was read; 1 when a file or folder could not be read "
        "(each is named on stderr, and the run goes on); 2 for a usage error; 4 when the "
        "output could not be written.\n"
        "\n"
        "To list a name that begins with -, put -- before it (orvanel-list -- -5.3dz)."));
    // Registers help and help-all, and the next call version. ParseCommandLine asks for these by
    // name, and without the registration they would be unknown options.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("path"),
                                 Orvanel::tr("The folders and .3dz files to list."),
                                 QStringLiteral("[FOLDER|FILE...]"));
}

// Starts from a fresh CommandLine, so options and paths read before the error do not reach the
// caller.
CommandLine UsageError(const QString& sentence)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.text = sentence;
    return line;
}

// A whole number in [least, most] as an option's value, or nothing.
std::optional<int> Number(const QString& value, int least, int most)
{
    // The flag is needed because toInt gives 0 on failure, which --max-depth would take as a real
    // depth. Text that is no number and a number too large for an int, such as 3000000000, both
    // clear it; "-1" parses and is then refused by the range.
    bool number = false;
    const int n = value.toInt(&number);
    if (!number || n < least || n > most)
        return std::nullopt;
    return n;
}

// What tells the file at `native` from every other, links followed, and
// the name the system finally opens it by; nothing where it does not exist.
struct ExistingFile
{
    OpenFolder::Identity identity;
    // May be empty though the file exists: the identity is found first, and the name lookup can
    // fail by itself.
    QString finalName;
};

#ifdef Q_OS_WIN
std::optional<ExistingFile> Existing(const QByteArray& native)
{
    const std::wstring path = ExtendedPath(native);
    // Asks for the attributes alone and shares everything, so a file in use elsewhere can still be
    // looked at. The backup flag lets a folder be opened too, and without a reparse-point flag
    // links are followed to their end.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<ExistingFile> file;
    if (GetFileInformationByHandle(handle, &info)) {
        file.emplace();
        // The index comes in two 32-bit halves. The high one is widened before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        file->identity = {quint64(info.dwVolumeSerialNumber),
                          (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        std::wstring name(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()),
                                                       FILE_NAME_NORMALIZED);
        // The call gives 0 on failure and, when the buffer is too small, the size it needs, which
        // is not below the buffer's. Either way the name stays empty and the identity still
        // counts.
        if (length > 0 && length < name.size())
            file->finalName = QString::fromWCharArray(name.data(), int(length));
    }
    CloseHandle(handle);
    return file;
}
#else
std::optional<ExistingFile> Existing(const QByteArray& native)
{
    struct stat status
    {
    };
    // stat follows links, so a link gets the identity of the file it leads to, and a link to
    // nothing counts as not existing.
    if (::stat(native.constData(), &status) != 0)
        return std::nullopt;
    ExistingFile file;
    file.identity = {quint64(status.st_dev), quint64(status.st_ino)};
    // Given no buffer, realpath allocates the result, so it is decoded first and then released
    // with free.
    if (char* resolved = ::realpath(native.constData(), nullptr)) {
        file.finalName = DecodedName(QByteArrayView(resolved));
        std::free(resolved);
    }
    return file;
}
#endif

bool EndsIn3dz(const QString& name)
{
    // A view, so that chopping its end leaves the caller's string alone.
    QStringView kept(name);
#ifdef Q_OS_WIN
    // Windows drops the dots and spaces that end a name: "a.3dz. " opens
    // a.3dz.
    while (kept.endsWith(u'.') || kept.endsWith(u' '))
        kept.chop(1);
#endif
    return kept.endsWith(u".3dz", Qt::CaseInsensitive);
}

#ifndef Q_OS_WIN
// The names a path leads to through links, also where the last link points
// at nothing yet (a file that opening it would make) or where the whole
// path is longer than realpath() takes: each link's target in turn.
QList<QByteArray> LinkTargets(QByteArray path)
{
    QList<QByteArray> targets;
    // The limit ends a circle of links, such as a to b and b to a, which would otherwise never
    // stop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status
        {
        };
        // lstat looks at the link itself, not at what it leads to. The chain ends at the first
        // name that is missing or no link, and the targets found so far are kept.
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        // readlink does not say when it cuts a target short, so the buffer has one byte to spare.
        // For a size of 10 it holds 11, and a length of 11 means the target may be cut, which ends
        // the walk. Some file systems report 0 for a link's size, hence the fixed size instead.
        QByteArray target(qsizetype(status.st_size > 0 ? status.st_size : 4096) + 1,
                          Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            break;
        target.truncate(length);
        // Kept as the link spells it, before a folder is put in front; this is the form
        // RefusedOutput shows in its message.
        targets << target;
        if (!target.startsWith('/')) {
            // A relative target counts from the link's own folder: "/a/b/link" pointing to "c.3dz"
            // leads to "/a/b/c.3dz". A link named without a slash is in the current folder, so its
            // target stands as it is.
            const qsizetype slash = path.lastIndexOf('/');
            target = slash < 0 ? target : path.first(slash + 1) + target;
        }
        path = target;
    }
    return targets;
}
#endif

} // namespace

CommandLine ParseCommandLine(const QStringList& carriedArguments)
{
    QCommandLineParser parser;
    Describe(parser);
    const QCommandLineOption recursive(
        {QStringLiteral("r"), QStringLiteral("recursive")},
        Orvanel::tr("Every folder below as well; hidden folders are left out, and links to "
                    "folders are not followed."));
    // The last argument is the default, so without the option the value is "tsv" and takes the
    // same path through the choices below.
    const QCommandLineOption format(
        QStringLiteral("format"),
        Orvanel::tr("tsv (the default, for scripts), csv (RFC 4180, for spreadsheets, with a "
                    "UTF-8 byte-order mark first), json (JSON Lines) or xlsx (a workbook whose "
                    "every cell is a text, with -o only)."),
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
            .arg(Options::defaultJobs)
            .arg(Options::mostJobs),
        QStringLiteral("N"));
    const QCommandLineOption outputFile(
        {QStringLiteral("o"), QStringLiteral("output")},
        Orvanel::tr("Writes the output to FILE, in UTF-8 whatever the shell does, once the run "
                    "is done; it is the only file the program ever writes, and never one of the "
                    "files listed nor a name ending in .3dz."),
        QStringLiteral("FILE"));
    parser.addOptions({recursive, format, noTitles, hex, maxDepth, jobs, outputFile});

    // parse only reports, where process would print and end the program itself. It skips the first
    // argument, the program's name. An unknown option is an error even beside --help.
    if (!parser.parse(carriedArguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return UsageError(
                Orvanel::tr("Unknown option “%1”.").arg(ArgumentText(unknown.front())));
        return UsageError(parser.errorText());
    }
    CommandLine line;
    // Asked before any value is checked, so --help with a wrong --format still gives the help.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText();
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.action = CommandLine::Action::Version;
        return line;
    }

    Options& options = line.options;
    const QString chosen = parser.value(format);
    if (chosen == u"tsv")
        options.format = Format::Tsv;
    else if (chosen == u"csv")
        options.format = Format::Csv;
    else if (chosen == u"json")
        options.format = Format::Json;
    else if (chosen == u"xlsx")
        options.format = Format::Xlsx;
    else
        return UsageError(
            Orvanel::tr("Unknown format “%1”: tsv, csv, json or xlsx.").arg(ArgumentText(chosen)));
#ifndef ORVANEL_XLSX
    // Comes before the check for --output, so that nobody is told to add a file name for a format
    // this build cannot write.
    if (options.format == Format::Xlsx)
        return UsageError(Orvanel::tr("This build of orvanel-list writes no xlsx workbook: "
                                      "--format csv is for spreadsheets."));
#endif
    if (options.format == Format::Xlsx && !parser.isSet(outputFile))
        return UsageError(Orvanel::tr("--format xlsx needs --output FILE: a workbook is a file, "
                                      "not text for a terminal or a pipe."));
    options.recursive = parser.isSet(recursive);
    options.titles = !parser.isSet(noTitles);
    options.hex = parser.isSet(hex);
    if (parser.isSet(maxDepth)) {
        // 0 is a valid depth. Without the option, the default in Options stays.
        const std::optional<int> depth = Number(parser.value(maxDepth), 0, INT_MAX);
        if (!depth)
            return UsageError(
                Orvanel::tr("--max-depth takes a whole number of 0 or more, not “%1”.")
                    .arg(ArgumentText(parser.value(maxDepth))));
        options.maxDepth = *depth;
    }
    if (parser.isSet(jobs)) {
        const std::optional<int> n = Number(parser.value(jobs), 1, Options::mostJobs);
        // The number is filled in first and the user's text last, so a "%1" or "%2" typed by the
        // user is not taken for a placeholder.
        if (!n)
            return UsageError(Orvanel::tr("--jobs takes a whole number from 1 to %1, not “%2”.")
                                  .arg(Options::mostJobs)
                                  .arg(ArgumentText(parser.value(jobs))));
        options.jobs = *n;
    }
    // With no path given the list stays empty; the current folder is not put in here.
    for (const QString& path : parser.positionalArguments())
        line.paths << NativeArgument(path);
    if (parser.isSet(outputFile)) {
        // The last one given counts, as with every other option.
        const QString output = parser.values(outputFile).constLast();
        // The native form is for comparing and opening, the text for messages.
        line.output = NativeArgument(output);
        line.outputText = ArgumentText(output);
        if (EndsIn3dz(DecodedName(*line.output)))
            return UsageError(
                Orvanel::tr("The output “%1” ends in .3dz: a .3dz file is never written.")
                    .arg(line.outputText));
        // Before it exists, a file given under the output's own name is
        // the output all the same, once it has been made.
        if (line.paths.contains(*line.output))
            return UsageError(Orvanel::tr("The output “%1” is also given as a file to list.")
                                  .arg(line.outputText));
    }
    return line;
}

// Gives the sentence that says why the output must not be written, or nothing when no reason was
// found.
std::optional<QString> RefusedOutput(const QByteArray& output, const QString& outputText,
                                     const QList<QByteArray>& paths)
{
#ifndef Q_OS_WIN
    // Must come before Existing, which finds nothing for a link whose target is not there yet:
    // opening such a link for writing would create the .3dz file.
    for (const QByteArray& target : LinkTargets(output))
        if (EndsIn3dz(DecodedName(target)))
            return Orvanel::tr("The output “%1” is a link to the .3dz file “%2”, which is never "
                               "written.")
                .arg(outputText, DisplayName(target));
#endif
    const std::optional<ExistingFile> file = Existing(output);
    // What does not exist cannot be one of the files listed.
    if (!file)
        return std::nullopt;
    if (EndsIn3dz(file->finalName))
        return Orvanel::tr("The output “%1” is a link to the .3dz file “%2”, which is never "
                           "written.")
            .arg(outputText, VisibleText(file->finalName));
    for (const QByteArray& path : paths) {
        const std::optional<ExistingFile> listed = Existing(path);
        // Equal identities catch what names cannot: a hard link, a symbolic link, or "./a" beside
        // "a". A path that cannot be looked up is passed over. Only the paths given are compared,
        // not the files inside a given folder.
        if (listed && listed->identity == file->identity)
            return Orvanel::tr("The output “%1” is “%2”, one of the files to be listed.")
                .arg(outputText, DisplayName(path));
    }
    return std::nullopt;
}

// Nothing is returned while the output does not exist, so a caller that needs the identity of a
// new file must ask once it has been made.
std::optional<OpenFolder::Identity> OutputIdentity(const QByteArray& output)
{
    const std::optional<ExistingFile> file = Existing(output);
    if (!file)
        return std::nullopt;
    return file->identity;
}

// True also for an output that is still to be made, not only for a regular file already there.
bool OutputIsAFile(const QByteArray& output)
{
#ifdef Q_OS_WIN
    if (QString::fromUtf8(output).startsWith(QStringLiteral("\\\\.\\")))
        return false;
    // By what it is when opened: a device (NUL, CON, a pipe, or a device
    // file a file system shows) is not a file on disk.
    HANDLE handle = CreateFileW(WideName(output).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Only a missing file counts as one to be made; any other failure, a missing folder among
    // them, gives false.
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info{};
    // A folder's handle is of the disk type as well, so the attributes have to rule it out.
    const bool regular =
        disk && GetFileInformationByHandle(handle, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    CloseHandle(handle);
    return regular;
#else
    struct stat status
    {
    };
    // Links are followed, so a link to /dev/null is judged as the device and gives false, as a
    // folder does. When stat fails, whatever the cause, the answer is true.
    return ::stat(output.constData(), &status) != 0 || S_ISREG(status.st_mode);
#endif
}

} // namespace Lister
