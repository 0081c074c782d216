#pragma once

// Starting other programs: the path is taken literally (no shell, no PATH
// search), and a started program is reaped when it ends, so none is left
// behind as a zombie while the launcher lives.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarn {

// Starts program in the current directory with argv[0] = the path followed by
// arguments. Returns the process id; raises EInOutError with the system's code
// when the program cannot be started (missing, not executable).
pid_t StartProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments = {});

// Runs script with the command-interpreter stand-in, in a process of its own
// session so that it outlives a launcher that the script ends. On Windows the
// system's cmd.exe runs it, in the script's folder, without a console window.
pid_t StartCommandInterpreter(const std::filesystem::path& script);

}  // namespace tarn
