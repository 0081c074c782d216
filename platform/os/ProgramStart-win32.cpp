#include <windows.h>

#include <cwchar>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/Errors.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

// One argument as the C runtime's command-line parser reads it back:
// backslashes double only before a quote mark.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

// This process's environment with one variable added (or replaced), as a
// block CreateProcess takes.
std::wstring EnvironmentWith(std::wstring_view name, std::wstring_view value) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  const std::wstring prefix = std::wstring(name) + L"=";
  for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    if (::_wcsnicmp(entry, prefix.c_str(), prefix.size()) == 0) continue;
    block.append(entry).push_back(L'\0');
  }
  if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
  block.append(prefix).append(value).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

struct Started {
  const std::filesystem::path& program;
  std::wstring commandLine;
  DWORD flags = 0;
  std::wstring* environment = nullptr;
  const wchar_t* folder = nullptr;  // null: this process's current one
};

pid_t Start(Started how) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(how.program.c_str(), how.commandLine.data(), nullptr, nullptr, FALSE,
                        how.flags | CREATE_UNICODE_ENVIRONMENT,
                        how.environment != nullptr ? how.environment->data() : nullptr, how.folder,
                        &startup, &process)) {
    const int error = LastError();
    throw EInOutError(
        error, "Cannot start \"" + ToUtf8(how.program.native()) + "\". " + SysErrorMessage(error));
  }
  // Nothing waits for it: Windows keeps no zombie once the handles are closed.
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<pid_t>(process.dwProcessId);
}

std::filesystem::path CommandInterpreterPath() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) throw EInOutError(LastError());
  return std::filesystem::path(folder) / L"cmd.exe";
}

}  // namespace

pid_t StartProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments) {
  std::wstring commandLine = Quoted(program.native());
  for (const auto& argument : arguments) commandLine += L" " + Quoted(ToWide(argument));
  return Start({program, std::move(commandLine)});
}

pid_t StartCommandInterpreter(const std::filesystem::path& script) {
  // The system's own interpreter runs the script, in the script's folder, in
  // a process group of its own and without a console window. /d skips any
  // command configured to run at its start; the outer quotes are its own.
  const auto interpreter = CommandInterpreterPath();
  std::wstring commandLine =
      Quoted(interpreter.native()) + L" /d /c \"" + Quoted(script.native()) + L"\"";
  std::wstring environment = EnvironmentWith(ToWide(kRestartedByUpdateVariable), L"1");
  const std::wstring folder = script.parent_path().native();
  return Start({interpreter, std::move(commandLine), CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW,
                &environment, folder.empty() ? nullptr : folder.c_str()});
}

}  // namespace tarn
