#pragma once

#include <string_view>

namespace tarn {

// Makes the directory part of path (up to its last "\" or ":") the process's
// current directory, then starts path as the whole command line: one program
// taken literally, no shell, no PATH search. A ".bat" path is run by the
// command-interpreter stand-in. Raises EInOutError, starting nothing and
// leaving the current directory as it was, when the directory cannot be
// entered; whether the program then starts is not reported.
//
// Paths have no length limit of their own. The 100-character cap of the
// original came from a fixed command-line buffer that does not exist here, and
// game directories on Linux easily make "...\Update.bat" longer than that.
void RunProgram(std::string_view path);

}  // namespace tarn
