#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/sdk/gfx/gl/shader_front_end.h"

extern char** environ;

namespace gfx::gl {
namespace {

constexpr int kDefaultDeadlineMs = 8000;

// The front end's process and the socket its standard input and output are.
struct Process {
  pid_t pid = -1;
  int socket = -1;
};

std::mutex g_mutex;
Process g_process;
std::string g_program_override;
int g_deadline_ms = kDefaultDeadlineMs;

std::string ProgramPath() {
  if (!g_program_override.empty()) return g_program_override;
#ifdef ORVANDEL_SHADER_FRONT_END
  if (std::filesystem::exists(ORVANDEL_SHADER_FRONT_END)) return ORVANDEL_SHADER_FRONT_END;
#endif
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / kShaderFrontEndProgram).string();
}

// Waits for the process to end: "stopped on signal N" or "ended with status N".
std::string Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return "ended";
  if (WIFSIGNALED(status)) return "stopped on signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

void Stop(Process* p) {
  if (p->socket >= 0) close(p->socket);
  if (p->pid > 0) {
    kill(p->pid, SIGKILL);
    Reap(p->pid);
  }
  *p = Process{};
}

bool Start(Process* p, std::string* error) {
  const std::string program = ProgramPath();
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    *error = std::string("no socket for the shader front end: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  // What the front end says of a fault is not the player's to see; the answer carries what matters.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    *error = "the shader front end \"" + program + "\" does not start: " + std::strerror(spawned);
    return false;
  }
  p->pid = pid;
  p->socket = ends[0];
  return true;
}

using Clock = std::chrono::steady_clock;

// Waits for the socket to be ready for `events` until `deadline`; false when the time is up.
bool Wait(int socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{socket, events, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

enum class Io { kDone, kClosed, kLate };

Io Send(int socket, const std::string& bytes, Clock::time_point deadline) {
  for (size_t sent = 0; sent < bytes.size();) {
    if (!Wait(socket, POLLOUT, deadline)) return Io::kLate;
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return Io::kClosed;
  }
  return Io::kDone;
}

Io Receive(int socket, void* to, size_t size, Clock::time_point deadline) {
  auto* bytes = static_cast<char*>(to);
  for (size_t got = 0; got < size;) {
    if (!Wait(socket, POLLIN, deadline)) return Io::kLate;
    const ssize_t n = recv(socket, bytes + got, size - got, MSG_DONTWAIT);
    if (n == 0) return Io::kClosed;  // the other end is gone
    if (n > 0) got += static_cast<size_t>(n);
    else if (errno != EAGAIN && errno != EINTR) return Io::kClosed;
  }
  return Io::kDone;
}

template <typename T>
void Put(std::string* out, T value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// kEnded: the process ended before it answered, by a fault on the text or stopped from outside.
enum class Outcome { kAnswered, kEnded, kMalformed, kLate };

// One request on a running process. An answer (whatever it says) leaves the process running for the next.
Outcome Ask(Process* p, const std::string& request, bool* ok, std::vector<uint32_t>* words, std::string* message) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_deadline_ms);
  Io io = Send(p->socket, request, deadline);
  uint8_t said = 0;
  uint32_t count = 0;
  if (io == Io::kDone) io = Receive(p->socket, &said, 1, deadline);
  if (io == Io::kDone) io = Receive(p->socket, &count, 4, deadline);
  if (io == Io::kDone && (said > 1 || count > (said ? kShaderFrontEndMaxWords : kShaderFrontEndMaxText))) {
    *message = "the shader front end's answer is malformed";
    return Outcome::kMalformed;
  }
  if (io == Io::kDone) {
    if (said) {
      words->resize(count);
      io = Receive(p->socket, words->data(), count * sizeof(uint32_t), deadline);
    } else {
      message->resize(count);
      io = Receive(p->socket, message->data(), count, deadline);
    }
  }
  if (io == Io::kLate) {
    *message = "the shader front end took longer than " + std::to_string(g_deadline_ms) + " ms and was stopped";
    return Outcome::kLate;
  }
  if (io == Io::kClosed) {
    // Stopped for good first, so the status read below is the one it ended with (or this kill).
    close(p->socket);
    p->socket = -1;
    kill(p->pid, SIGKILL);
    *message = "the shader front end " + Reap(p->pid) + " on this text";
    p->pid = -1;
    return Outcome::kEnded;
  }
  *ok = said == 1;
  return Outcome::kAnswered;
}

}  // namespace

bool ShaderTextToSpirv(const std::string& text, const std::string& entry, ShaderStage stage,
                       std::vector<uint32_t>* spirv, std::string* error) {
  if (text.size() > kShaderFrontEndMaxText || entry.size() > kShaderFrontEndMaxText) {
    *error = "the shader text is larger than " + std::to_string(kShaderFrontEndMaxText) + " bytes";
    return false;
  }
  std::string request;
  Put(&request, kShaderFrontEndMagic);
  Put(&request, static_cast<uint8_t>(stage == ShaderStage::kVertex ? 0 : 1));
  Put(&request, static_cast<uint32_t>(entry.size()));
  request += entry;
  Put(&request, static_cast<uint32_t>(text.size()));
  request += text;
  std::lock_guard lock(g_mutex);
  // A process that ended before it answered may have been stopped from outside, during this request or
  // since an earlier one: the request goes once more to a new process, and only a text that ends that one
  // too fails (and is kept as failed by the shader cache).
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (g_process.pid < 0 && !Start(&g_process, error)) return false;
    bool ok = false;
    std::vector<uint32_t> words;
    std::string message;
    const Outcome outcome = Ask(&g_process, request, &ok, &words, &message);
    if (outcome == Outcome::kAnswered) {
      if (ok) *spirv = std::move(words);
      else *error = message;
      return ok;
    }
    Stop(&g_process);
    *error = message;
    if (outcome != Outcome::kEnded) return false;
  }
  return false;
}

void SetShaderFrontEndProgram(const std::string& path) {
  std::lock_guard lock(g_mutex);
  Stop(&g_process);
  g_program_override = path;
}

void SetShaderFrontEndDeadline(int milliseconds) {
  std::lock_guard lock(g_mutex);
  Stop(&g_process);
  g_deadline_ms = milliseconds > 0 ? milliseconds : kDefaultDeadlineMs;
}

int ShaderFrontEndProcessId() {
  std::lock_guard lock(g_mutex);
  return g_process.pid;
}

}  // namespace gfx::gl
