#pragma once

#include "lister.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Lister {

// What the command line asks for.
struct CommandLine
{
    enum class Action { List, Help, Version, UsageError };
    Action action = Action::List;
    // The help text, or the usage error's sentence.
    QString text;
    Options options;
    // The folders and files to list, native; none for the current folder.
    QList<QByteArray> paths;
    // The file of --output, native, and as messages name it.
    std::optional<QByteArray> output;
    QString outputText;
};

// The arguments as CarriedArguments gives them, the program's name first.
// Needs a QCoreApplication for the help text.
CommandLine ParseCommandLine(const QStringList& carriedArguments);

// An output whose name ends in .3dz, in any letter case, is a usage error
// of ParseCommandLine. This tells why an output that exists must not be
// written, or nothing: it is one of the files given to be listed (the same
// file, by its device and inode, or its volume and file ID, through links
// too), or a link to a .3dz file. Looked at before the output is opened, so
// that a slip of the shell (orvanel-list -o *.3dz) never overwrites a model.
std::optional<QString> RefusedOutput(const QByteArray& output, const QString& outputText,
                                     const QList<QByteArray>& paths);

// The output file's identity where it exists: the walk stops when it meets
// it (as another name, a link in a folder listed, a bind mount).
std::optional<OpenFolder::Identity> OutputIdentity(const QByteArray& output);

// Whether the output is a file, or nothing yet: its lines are then held
// until the walk is done, and it is opened only after. Where it is a pipe,
// a terminal or another device, lines go out as they come.
bool OutputIsAFile(const QByteArray& output);

} // namespace Lister
