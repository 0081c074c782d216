/*
 * Runs a program under a time limit and reports its exit code with the tail of its standard error.
 * RunWithTimeLimit starts the child suspended, puts it in a job object and only then lets it run.
 * ReadErrors polls the error pipe, after which the process is waited for and, if still running,
 * ended through the job. The THandle objects close each handle on every way out.
 */
#include <windows.h>

#include <algorithm>
#include <array>
#include <thread>

#include "platform/os/Text-win32.h"
#include "platform/os/TimedProcess.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kKeptErrors = 4096;
constexpr auto kPollStep = std::chrono::milliseconds(5);

// Closes a handle when dropped.
class THandle {
 public:
  explicit THandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~THandle() {
    // Both values mean no handle: CreateFileW fails with INVALID_HANDLE_VALUE, the other creating
    // calls used here with null.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  HANDLE Get() const { return handle_; }
  // For calls that store a new handle. A handle already held would be overwritten without being
  // closed, so use it on an empty object.
  HANDLE* Out() { return &handle_; }
  void Reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    // Cleared so that the destructor does not close the same handle again.
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Clamped at 0 because DWORD is unsigned: -5 would turn into 4294967291 ms, a wait of about 49
// days.
DWORD RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0));
}

// What the child writes on standard error, its end kept, until every writer
// has closed the pipe or the deadline passes. Polled: an anonymous pipe has
// no waitable read.
void ReadErrors(HANDLE pipe, Clock::time_point deadline, std::string& kept) {
  std::array<char, 1024> buffer{};
  for (;;) {
    DWORD waiting = 0;
    // The call fails once the pipe is empty and its last writer has closed, which is the normal
    // end of the loop.
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return;
    if (waiting == 0) {
      if (Clock::now() >= deadline) return;
      std::this_thread::sleep_for(kPollStep);
      continue;
    }
    DWORD got = 0;
    // Asking for no more than is waiting keeps ReadFile from blocking.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(waiting, buffer.size()));
    if (!::ReadFile(pipe, buffer.data(), want, &got, nullptr) || got == 0) return;
    kept.append(buffer.data(), got);
    if (kept.size() > kKeptErrors) kept.erase(0, kept.size() - kKeptErrors);
  }
}

// The error code is read while the return value is built, before the caller's handles are closed
// and could change it.
TProcessEnd NotStarted() { return {TProcessEnd::Kind::NotStarted, LastError(), {}}; }

}  // namespace

TProcessEnd RunWithTimeLimit(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Makes the handles created with it inheritable, as the child's standard streams must be. The
  // reading end is then excluded, since it belongs to this side alone.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  THandle reading;
  THandle writing;
  if (!::CreatePipe(reading.Out(), writing.Out(), &inherited, 0)) return NotStarted();
  ::SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0);
  const THandle nothing(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                      0, nullptr));
  if (nothing.Get() == INVALID_HANDLE_VALUE) return NotStarted();
  // Whatever the program starts stays in its job, to be ended with it.
  const THandle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.Get() == nullptr) return NotStarted();

  // Kept in a modifiable string because CreateProcessW may write into the command line it is
  // given.
  std::wstring commandLine = QuotedArgument(program.native());
  for (const auto& argument : arguments) commandLine += L" " + QuotedArgument(ToWide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.Get();
  startup.hStdOutput = nothing.Get();
  startup.hStdError = writing.Get();
  PROCESS_INFORMATION started{};
  // Started suspended, so the program cannot launch anything before it has joined the job. Handle
  // inheritance is on because the three standard handles depend on it.
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &started)) {
    return NotStarted();
  }
  const THandle process(started.hProcess);
  const THandle thread(started.hThread);
  // Windows 7 nests no jobs: a launcher started inside one can end only the
  // program itself.
  const bool inJob = ::AssignProcessToJobObject(job.Get(), process.Get()) != 0;
  ::ResumeThread(thread.Get());
  // While this copy stays open the pipe never counts as closed, and even a program that ends at
  // once would hold ReadErrors until the deadline.
  writing.Reset();

  TProcessEnd end;
  ReadErrors(reading.Get(), deadline, end.Errors);
  // With no time left the wait is 0 ms, a plain test, so a program that has already ended still
  // counts as exited.
  if (::WaitForSingleObject(process.Get(), RemainingMs(deadline)) != WAIT_OBJECT_0) {
    // Ending the job also ends what the program started. Termination is only requested by these
    // calls, hence the wait that follows.
    if (inJob) {
      ::TerminateJobObject(job.Get(), 1);
    } else {
      ::TerminateProcess(process.Get(), 1);
    }
    ::WaitForSingleObject(process.Get(), INFINITE);
    end.Result = TProcessEnd::Kind::TimedOut;
    return end;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.Get(), &code);
  end.Result = TProcessEnd::Kind::Exited;
  end.Code = static_cast<int>(code);
  return end;
}

// The runner above reports no signals, so there is nothing to describe.
std::string SignalDescription(int /*signal*/) { return {}; }

}  // namespace tarn
