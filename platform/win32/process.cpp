/*
 * Starts child processes with fork and exec and tracks them in a mutex-guarded table of numeric
 * handles. CreateProcessW converts its texts, has SpawnProcess start the child and adds two
 * entries with the same pid. A child can be reaped only once, so the call that reaps it through a
 * handle stores the exit code in the table for later calls.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_control.h"

namespace win32 {
namespace {

// The entry for a thread handle has is_process false: waits and exit code queries refuse it, while
// CloseHandle accepts it.
struct HandleEntry {
  bool is_process = false;
  long pid = -1;
  std::optional<Dword> exit_code;  // set once the process has ended and been reaped
};

struct HandleTable {
  std::mutex mutex;
  std::map<Handle, HandleEntry> entries;
  // Starts above kNullHandle and only grows, so a closed handle's number is not handed out again.
  Handle next = 4;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

Handle AddHandle(HandleEntry entry) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  const Handle handle = table.next;
  table.next += 4;
  table.entries.emplace(handle, entry);
  return handle;
}

// A name as exec takes it: a NUL inside would silently cut it short.
std::optional<std::string> CString(std::wstring_view text) {
  if (text.find(L'\0') != std::wstring_view::npos) return std::nullopt;
  return Utf8FromWide(text);
}

Dword ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return static_cast<Dword>(WEXITSTATUS(status));
  // A child ended by signal 9 gives 137, as shells report it.
  if (WIFSIGNALED(status)) return 128u + static_cast<Dword>(WTERMSIG(status));
  return kErrorGenFailure;
}

}  // namespace

namespace detail {

long SpawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory, int stdout_fd) {
  // Built before the fork, because allocating in the child of a multithreaded process could
  // deadlock. The pointers refer to the strings in `arguments`.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  // Setting O_CLOEXEC at creation leaves no moment in which another thread's fork and exec could
  // inherit the pipe.
  if (pipe2(report, O_CLOEXEC) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    // Saved first, since close may change errno.
    const int error = errno;
    close(report[0]);
    close(report[1]);
    SetLastError(ErrorFromErrno(error));
    return -1;
  }
  if (pid == 0) {
    int error = 0;
    // A failed step skips the later ones, so the parent gets the first error. A relative program
    // path is looked up from the new directory.
    if (!directory.empty() && chdir(directory.c_str()) != 0) error = errno;
    if (error == 0 && stdout_fd >= 0 && dup2(stdout_fd, STDOUT_FILENO) < 0) error = errno;
    if (error == 0) {
      // No handle inheritance: nothing past the standard streams survives the exec.
      close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
      // The descriptors were marked, not closed, so report[1] still works if execv returns.
      execv(program.c_str(), argv.data());
      error = errno;
    }
    [[maybe_unused]] auto written = write(report[1], &error, sizeof error);
    // Unlike exit, this does not flush stdio buffers copied from the parent, whose contents would
    // otherwise appear twice.
    _exit(127);
  }
  // While the parent held a write end, the read below would never see end of file after a
  // successful exec.
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int means the child failed before or at exec; end of file gives 0 bytes and means
  // success. The failed child is reaped here so that no zombie stays.
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    SetLastError(ErrorFromErrno(error));
    return -1;
  }
  return pid;
}

std::optional<Dword> WaitForChild(long pid) {
  int status;
  while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return ExitCodeFromStatus(status);
}

}  // namespace detail

bool CreateProcessW(std::wstring_view application_name, std::span<const std::wstring> arguments,
                    std::wstring_view current_directory, ProcessInformation* information) {
  if (information == nullptr || application_name.empty()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  const auto program = CString(application_name);
  const auto directory = CString(current_directory);
  if (!program || !directory) {
    SetLastError(kErrorInvalidName);
    return false;
  }
  std::vector<std::string> argv;
  for (const auto& argument : arguments) {
    auto bytes = CString(argument);
    if (!bytes) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    argv.push_back(std::move(*bytes));
  }
  // Without arguments, the program name still serves as argv[0].
  if (argv.empty()) argv.push_back(*program);

  const long pid = detail::SpawnProcess(*program, argv, *directory, -1);
  if (pid < 0) return false;
  information->process = AddHandle({true, pid, std::nullopt});
  information->thread = AddHandle({false, pid, std::nullopt});
  information->process_id = static_cast<Dword>(pid);
  information->thread_id = static_cast<Dword>(pid);
  return true;
}

Dword WaitForSingleObject(Handle handle, Dword milliseconds) {
  long pid;
  {
    auto& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(handle);
    if (it == table.entries.end() || !it->second.is_process) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
    // The child is already reaped, so another waitpid on it would fail.
    if (it->second.exit_code) return kWaitObject0;
    // Copied so that the wait runs without the lock and other threads can use the table.
    pid = it->second.pid;
  }
  std::optional<Dword> code;
  if (milliseconds == kInfinite) {
    code = detail::WaitForChild(pid);
    if (!code) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
      int status;
      // waitpid has no timeout, so a limited wait polls about once a millisecond. The child is
      // checked before the deadline, so a timeout of 0 still makes one check.
      const pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
      if (done == pid) {
        code = ExitCodeFromStatus(status);
        break;
      }
      if (done < 0 && errno != EINTR) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
      }
      if (std::chrono::steady_clock::now() >= deadline) return kWaitTimeout;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  // Both handles of the process see its end.
  for (auto& [key, entry] : table.entries) {
    if (entry.pid == pid) entry.exit_code = code;
  }
  return kWaitObject0;
}

bool GetExitCodeProcess(Handle process, Dword* exit_code) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  const auto it = table.entries.find(process);
  if (exit_code == nullptr || it == table.entries.end() || !it->second.is_process) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (!it->second.exit_code) {
    int status;
    // WNOHANG returns at once, which makes the call acceptable under the lock; 0 means the child
    // still runs.
    if (waitpid(static_cast<pid_t>(it->second.pid), &status, WNOHANG) == it->second.pid) {
      it->second.exit_code = ExitCodeFromStatus(status);
    }
  }
  *exit_code = it->second.exit_code.value_or(kErrorStillActive);
  return true;
}

bool CloseHandle(Handle handle) {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  // Drops the entry only; the process is neither ended nor waited for.
  if (table.entries.erase(handle) == 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return true;
}

int control::OpenHandleCount() {
  auto& table = Handles();
  std::lock_guard lock(table.mutex);
  return static_cast<int>(table.entries.size());
}

}  // namespace win32
