#pragma once
// Log categories with levels; lines go to standard error (and to a test sink when one is set).

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quor::log {

enum Level : int { kError = 0, kWarning = 1, kInfo = 2, kDebug = 3 };

class LogCategory {
 public:
  explicit LogCategory(std::string name, int max_level = kInfo) : name_(std::move(name)), max_level_(max_level) {}
  const std::string& name() const { return name_; }
  bool IsEnabled(int level) const;
  void SetMaxLevel(int level);
  int max_level() const;

 private:
  std::string name_;
  int max_level_;
};

// The process-wide category of that name ("core", "ui", "hid", "kernel", ...), made on first use.
LogCategory& Category(std::string_view name);

// Each "{}" of `format` takes the next argument, in order; "{{" and "}}" are literal braces.
void WriteArgs(const LogCategory& category, int level, std::string_view format,
               const std::vector<std::string>& args);
std::string FormatArgs(std::string_view format, const std::vector<std::string>& args);

template <typename T>
std::string ToLogText(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

template <typename... Args>
void Write(const LogCategory& category, int level, std::string_view format, const Args&... args) {
  if (!category.IsEnabled(level)) return;
  WriteArgs(category, level, format, std::vector<std::string>{ToLogText(args)...});
}

template <typename... Args>
void Write(std::string_view category, int level, std::string_view format, const Args&... args) {
  Write(Category(category), level, format, args...);
}

}  // namespace quor::log
