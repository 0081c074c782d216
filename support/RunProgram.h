#pragma once

#include <string_view>

namespace tarn {

// Makes the directory part of path (up to its last "\" or ":") the process's
// current directory, then starts path as the whole command line: one program
// taken literally, no shell, no PATH search. A ".bat" path is run by the
// command-interpreter stand-in. Raises EInOutError, leaving the current
// directory as it was, when the directory cannot be entered or the program
// cannot be started (missing, not executable, a script that is not there,
// no process to spare): a start that did not happen is never taken for one
// that did.
//
// Paths have no length limit: nothing here copies them into a fixed buffer,
// and game directories easily make "...\Update.bat" longer than 100
// characters.
void RunProgram(std::string_view path);

}  // namespace tarn
