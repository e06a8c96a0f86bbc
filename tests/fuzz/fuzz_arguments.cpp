// Any command line, each argument any bytes: the lister's options parse
// without a crash, the output's bytes are exactly what was given for it in
// whichever form (-o FILE, -oFILE, --output FILE, --output=FILE; the last
// one given, where a plain reading of those forms can tell), each
// folder or file is exactly one argument as given, and the output is
// never one of them nor a .3dz file.

#include "arguments.h"
#include "commandline.h"
#include "fuzzinput.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

bool IsTail(QByteArrayView tail, const QList<QByteArray>& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].endsWith(tail))
            return true;
    return false;
}

// The output a command line gives by a plain reading of its -o forms, where
// every option before -- is one of them: the last one given. Nothing where
// another option stands among them (its rules are the parser's).
std::optional<QByteArray> PlainOutput(const QList<QByteArray>& arguments)
{
    std::optional<QByteArray> output;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (argument == "--")
            break;
        if (!argument.startsWith('-') || argument == "-")
            continue;
        if (argument == "-o" || argument == "--output") {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            output = arguments[++i];
        } else if (argument.startsWith("--output=")) {
            output = argument.sliced(9);
        } else if (argument.startsWith("-o=")) {
            // Qt's parser takes "-o=FILE" as "-o FILE", as it does "--output=FILE".
            output = argument.sliced(3);
        } else if (argument.startsWith("-o")) {
            output = argument.sliced(2);
        } else {
            return std::nullopt;
        }
    }
    return output;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The help text asks the application for its name.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments are cut at NUL, which no argument can hold.
    QList<QByteArray> arguments{"orvanel-list"};
    arguments += QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    const QStringList carried = CarriedArguments(int(argv.size()), argv.data());
    Require(carried.size() == arguments.size(), "one carried argument an argument");
    for (qsizetype i = 0; i < carried.size(); ++i)
        Require(NativeArgument(carried[i]) == arguments[i], "an argument's bytes come back",
                arguments[i]);

    const Lister::CommandLine line = Lister::ParseCommandLine(carried);
    if (line.action != Lister::CommandLine::Action::List)
        return 0;
    for (const QByteArray& path : line.paths)
        Require(arguments.indexOf(path, 1) > 0, "a path is one argument as given", path);
    if (const std::optional<QByteArray> plain = PlainOutput(arguments))
        Require(line.output == plain, "the output is exactly the last -o as given", *plain,
                line.output.value_or("(none)"));
    if (line.output) {
        const QByteArray& output = *line.output;
        Require(IsTail(output, arguments), "the output is an argument, or its end, as given",
                output);
        Require(!line.paths.contains(output), "the output is not a file to list", output);
        Require(!QString::fromUtf8(output).endsWith(u".3dz", Qt::CaseInsensitive) &&
                    !output.toLower().endsWith(".3dz"),
                "the output is no .3dz file", output);
    }
    return 0;
}
