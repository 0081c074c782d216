#include <windows.h>

#include <cwchar>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/Errors.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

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

// Empty: the system's cmd.exe.
std::filesystem::path gInterpreter;

std::filesystem::path CommandInterpreterPath() {
  if (!gInterpreter.empty()) return gInterpreter;
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) throw EInOutError(LastError());
  return std::filesystem::path(folder) / L"cmd.exe";
}

}  // namespace

pid_t StartProgram(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments) {
  std::wstring commandLine = QuotedArgument(program.native());
  for (const auto& argument : arguments) commandLine += L" " + QuotedArgument(ToWide(argument));
  return Start({program, std::move(commandLine)});
}

pid_t StartCommandInterpreter(const std::filesystem::path& script) {
  // The system's own interpreter runs the script, in the script's folder, in
  // a process group of its own and without a console window. /d skips any
  // command configured to run at its start; the outer quotes are its own.
  const auto interpreter = CommandInterpreterPath();
  std::wstring commandLine =
      QuotedArgument(interpreter.native()) + L" /d /c \"" + QuotedArgument(script.native()) + L"\"";
  std::wstring environment = EnvironmentWith(ToWide(kRestartedByUpdateVariable), L"1");
  const std::wstring folder = script.parent_path().native();
  return Start({interpreter, std::move(commandLine), CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW,
                &environment, folder.empty() ? nullptr : folder.c_str()});
}

void SetCommandInterpreterProgram(std::filesystem::path program) {
  gInterpreter = std::move(program);
}

}  // namespace tarn
