#pragma once

#include "failure.h"

#include <QByteArray>

#include <optional>

// `orvanel FOLDER` starts the window in FOLDER as if the process had been
// started there: this makes the folder given, or the folder of a file given
// (a file dropped on the program), the current folder. When it cannot, the
// current folder stays as it was, and the Failure names the argument, the
// reason and the folder the window opens in instead. `givenArgument` is as
// the system gave it: the bytes on Unix, UTF-8 on Windows, where a " at its
// end is taken for the backslash that a quoted "C:\" loses.
std::optional<Failure> EnterStartFolder(const QByteArray& givenArgument);

// The message for more than one argument, naming the first: the window
// opens in the current folder.
Failure TooManyStartFolders(const QByteArray& firstNativeArgument, int count);

// A start with no folder given opens in the current folder, unless that is a
// folder that the system, not the user, chose: the program's own folder (a
// Start menu shortcut without a working folder, the unzipped program
// double-clicked), the system folder on Windows (a shortcut started from the
// Start menu's search, a deployment run as SYSTEM), the root elsewhere (a
// desktop launcher started from a session at /). There it opens in the
// user's own folder instead: Documents on Windows, the home folder elsewhere.
// When that cannot be entered the current folder stays, and nothing is told:
// the user asked for no folder. True when it entered the user's folder.
bool EnterUsersFolderIfSystemsChosen();
