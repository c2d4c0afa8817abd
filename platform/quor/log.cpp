/*
 * Formats log lines and writes them to standard error, keeping a copy while a capture is on. One
 * mutex guards the category map, the levels, the output and the capture. The Write templates test
 * the category's level first and then call WriteArgs, which does not test it again, so a direct
 * call to WriteArgs always prints.
 */
#include "platform/quor/log.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/quor/log_control.h"

namespace quor::log {
namespace {

// The log's state is never destroyed: a thread still running while the process exits (one left running
// at a stop, or a display that went away) may write to the log after the static objects are gone.
std::mutex& Mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

struct Capture {
  bool on = false;
  std::vector<control::Line> lines;
};

Capture& TheCapture() {
  static auto* capture = new Capture;
  return *capture;
}

// Values outside the named levels print as "debug".
const char* LevelName(int level) {
  switch (level) {
    case kError: return "error";
    case kWarning: return "warning";
    case kInfo: return "info";
    default: return "debug";
  }
}

}  // namespace

bool LogCategory::IsEnabled(int level) const {
  std::lock_guard lock(Mutex());
  // Higher numbers mean more detail: a maximum of kInfo (2) lets 0 to 2 through and stops kDebug
  // (3).
  return level <= max_level_;
}

void LogCategory::SetMaxLevel(int level) {
  std::lock_guard lock(Mutex());
  max_level_ = level;
}

int LogCategory::max_level() const {
  std::lock_guard lock(Mutex());
  return max_level_;
}

LogCategory& Category(std::string_view name) {
  // The std::less<> comparison lets find take the string_view without building a string.
  static auto* categories = new std::map<std::string, std::unique_ptr<LogCategory>, std::less<>>;
  std::lock_guard lock(Mutex());
  auto it = categories->find(name);
  if (it == categories->end())
    it = categories->emplace(std::string(name), std::make_unique<LogCategory>(std::string(name))).first;
  // The reference stays good as the map grows, because each category has its own allocation and is
  // never removed.
  return *it->second;
}

// One pass from the left, with doubled braces tested first: "{{}} {}" with the argument "7" gives
// "{} 7". A lone brace is copied as it is.
std::string FormatArgs(std::string_view format, const std::vector<std::string>& args) {
  std::string text;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      text += c;
      ++i;
    } else if (c == '{' && i + 1 < format.size() && format[i + 1] == '}') {
      // A "{}" with no argument left prints nothing; surplus arguments are ignored.
      if (next < args.size()) text += args[next++];
      ++i;
    } else {
      text += c;
    }
  }
  return text;
}

void WriteArgs(const LogCategory& category, int level, std::string_view format,
               const std::vector<std::string>& args) {
  std::string text = FormatArgs(format, args);
  // Held over both the print and the capture, so captured lines keep the order of the output.
  std::lock_guard lock(Mutex());
  std::fprintf(stderr, "[%s] %s: %s\n", category.name().c_str(), LevelName(level), text.c_str());
  Capture& capture = TheCapture();
  // Moves the text away, so it must come after the print.
  if (capture.on) capture.lines.push_back({category.name(), level, std::move(text)});
}

namespace control {

void BeginCapture() {
  std::lock_guard lock(Mutex());
  TheCapture().on = true;
  TheCapture().lines.clear();
}

void EndCapture() {
  std::lock_guard lock(Mutex());
  // The lines stay readable until the next BeginCapture clears them.
  TheCapture().on = false;
}

std::vector<Line> CapturedLines() {
  std::lock_guard lock(Mutex());
  return TheCapture().lines;
}

bool Captured(const std::string& needle) {
  // Searches a copy taken under the lock; locking here as well would deadlock.
  for (const Line& line : CapturedLines())
    if (line.text.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace control
}  // namespace quor::log
