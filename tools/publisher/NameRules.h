#pragma once

#include <string>
#include <string_view>

namespace tarn::publish {

// Why the launcher could not take a file or folder called name as one level
// of an entry path; empty when it can. topLevel: name sits at the top of the
// game directory.
std::string NameProblem(std::string_view name, bool topLevel);

// Why the launcher would not take entryPath ("\" between levels) from the
// list; empty when it would. The launcher's own rule has the last word.
std::string EntryPathProblem(std::string_view entryPath);

// Why name cannot be the launcher's executable: the self-replacement script
// carries it bare, so it must be a plain file name without anything the
// command interpreter treats specially. Empty when it can.
std::string SelfNameProblem(std::string_view name);

// name with control characters shown as \xNN, for messages.
std::string Printable(std::string_view name);

}  // namespace tarn::publish
