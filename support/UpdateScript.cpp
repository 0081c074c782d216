/*
 * Writes the batch file that replaces the launcher's program once it has ended, a step the running
 * program leaves to the script. Names and folder are checked first, because they become part of
 * command lines.
 */
#include "support/UpdateScript.h"

#include <string>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "platform/os/ProcessKill.h"

namespace tarn {
namespace {

void WriteLine(TFileStream& script, const std::string& line) {
  const std::string withEnd = line + "\r\n";
  script.WriteBuffer(withEnd.data(), withEnd.size());
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

EUnsafeScriptName::EUnsafeScriptName(std::string_view name)
    : Exception("Unsafe program name for Update.bat: \"" + std::string(name) + "\"") {}

EUnsafeScriptFolder::EUnsafeScriptFolder(std::string_view folder)
    : Exception("Update.bat cannot name the folder \"" + std::string(folder) + "\"") {}

// Folders appear only inside quotes, where a quote would end the argument early and a line break
// would split the command. The cast lets UTF-8 bytes pass.
bool IsScriptableFolder(std::string_view folder) {
  for (const char c : folder) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool IsSafeScriptName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == name.npos && IsPlainArgument(name);
}

void WriteUpdateScript(std::string_view name) {
  // Both checks precede the opening, since fmCreate would already replace an earlier script.
  if (!IsSafeScriptName(name)) throw EUnsafeScriptName(name);
  if (!IsScriptableFolder(GetCurrentDir())) throw EUnsafeScriptFolder(GetCurrentDir());
  const std::string bare(name);
  const std::string scriptPath = GetCurrentDir() + "\\Update.bat";
  TFileStream script(scriptPath, TFileMode::fmCreate);
  WriteLine(script, "@echo off");
  WriteLine(script, EndLauncherCommand(bare));
  // Serves as a pause: three pings about a second apart give the ended program roughly two seconds
  // to go.
  WriteLine(script, "ping 127.0.0.1 -n 3 > nul");
  // Decided now, while writing, not when the script runs. The old program must be deleted before
  // the rename can take its name.
  if (FileExists(GetCurrentDir() + "\\" + bare + ".New")) {
    WriteLine(script, "del " + Quoted(GetCurrentDir() + "\\files.lst"));
    WriteLine(script, "del " + Quoted(GetCurrentDir() + "\\" + bare));
    WriteLine(script, "rename " + bare + ".New " + bare);
  }
  WriteLine(script, "start " + bare);
  WriteLine(script, "del " + Quoted(ExtractFileName(scriptPath)));
  script.Close();
}

}  // namespace tarn
