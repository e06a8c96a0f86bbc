#pragma once

// The program starts in the folder it examines, and a folder may hold
// anything. On Windows the current folder is on the search path of every
// library loaded by name: this takes it off, for the rest of the process,
// and must run before anything loads a library. Elsewhere there is nothing
// to do here: no binary of ours has a library search path that names it.
void KeepLibrariesOutOfCurrentFolder();
