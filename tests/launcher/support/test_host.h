/*
 * Ties a test's folder and environment changes to object lifetime, so both are undone at the end
 * of a scope. Child processes inherit the variables, so a ScopedEnv must exist before the launcher
 * or host starts. The host writes its record to the path such a variable names, and ReadHostRecord
 * parses it afterwards.
 */
#pragma once
// Helpers for tests that start the stand-in host: a temporary folder, the host's record, and
// an environment variable set for the length of a test.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orvandel_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the variable changes, since getenv's pointer may not survive that. An empty
    // old_ means it was unset, and the destructor unsets it again.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the stand-in host recorded: the folder it ran in, then its arguments (program first).
struct HostRecord {
  std::string directory;
  std::vector<std::string> arguments;
};

inline std::optional<HostRecord> ReadHostRecord(const std::filesystem::path& file) {
  const auto bytes = ReadFile(file);
  if (!bytes) return std::nullopt;
  HostRecord record;
  bool first = true;
  std::size_t start = 0;
  // Only fields ended by a NUL count: "/tmp", "a" and "b", each so ended, give directory /tmp and
  // arguments a and b. An empty file gives an empty record, not nullopt.
  for (std::size_t end; (end = bytes->find('\0', start)) != std::string::npos; start = end + 1) {
    std::string field = bytes->substr(start, end - start);
    if (first) {
      record.directory = std::move(field);
      first = false;
    } else {
      record.arguments.push_back(std::move(field));
    }
  }
  return record;
}

}  // namespace orvandel_test
