#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's arguments for QCommandLineParser, each kept whole. On Unix
// an argument is bytes, which need not be UTF-8, and two different names
// that are not decode to the same text: each argument is carried as its
// UTF-8 text with every byte that is not part of valid UTF-8 as the lone
// surrogate U+DC80 to U+DCFF, which no valid UTF-8 decodes to. Options read
// as ever, since they are ASCII, and whatever the parser cuts out of an
// argument at an ASCII character (FILE of --output=FILE or of -oFILE) maps
// back to exactly its bytes. On Windows the arguments are the system's text.
// Made after the QCoreApplication, which takes its own options out of argv.
QStringList CarriedArguments(int argc, char* argv[]);

// An argument, or a part of one, as the system gave it: the bytes on Unix,
// UTF-8 with backslashes on Windows.
QByteArray NativeArgument(const QString& carried);

// The argument as a message shows it: its text with every character that
// could hide or rearrange what is read made visible.
QString ArgumentText(const QString& carried);
