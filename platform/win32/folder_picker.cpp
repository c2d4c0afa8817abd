/*
 * Implements the folder dialog that CoCreateFileOpenDialog hands out. Show works out a start
 * folder and records the call in the shared state, then takes its answer from a script if one is
 * set. Otherwise it tries a desktop chooser, the dialog window and the terminal, in that order,
 * moving on when one cannot ask. A picked folder is remembered in the shared state, so the next
 * dialog starts there. The state's mutex is held for short accesses only, not while the player is
 * choosing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/win32/desktop.h"
#include "platform/win32/folder_picker_window.h"
#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

// Gives the first match in PATH order, or nothing when PATH is unset or holds no such program.
std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string_view all = path;
  // For "/usr/bin:/bin", 13 characters long, start goes 0, 9, 14: the last entry has no colon and
  // ends at the size, and 14 ends the loop.
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find(':', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string folder(all.substr(start, end - start));
    start = end + 1;
    if (folder.empty() || folder.front() != '/') continue;  // never the current directory
    const std::string candidate = folder + "/" + name;
    struct stat info;
    // Folders can pass the X_OK test too, so the candidate must also be a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the picker opens: the folder chosen last, else the caller's default folder (the nearest of
// either that is still there, or a folder above it), else home, else the working folder.
std::string StartFolder(const std::optional<std::wstring>& last, const std::wstring& fallback) {
  for (const std::optional<std::wstring>& wanted : {last, std::optional<std::wstring>(fallback)}) {
    if (!wanted || wanted->empty()) continue;
    const std::optional<std::string> bytes = Utf8FromWide(*wanted);
    // A zero character inside the path would end it early in the system calls, which would then
    // look at a different folder.
    if (!bytes || bytes->find('\0') != std::string::npos) continue;
    std::error_code error;
    // A missing folder gives way to its parents: if "/data/games/old" and "/data/games" are gone,
    // "/data" is used. The climb stops at the root, so home is reached only when neither wanted
    // folder gives a usable path.
    std::filesystem::path folder = std::filesystem::absolute(*bytes, error).lexically_normal();
    if (error) continue;
    while (!IsFolder(folder.string()) && folder.has_relative_path()) folder = folder.parent_path();
    if (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    if (IsFolder(folder.string())) return folder.string();
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && IsFolder(home)) return home;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string("/") : current.string();
}

// Runs a desktop folder chooser and reads the chosen folder from its output.
std::optional<std::optional<std::string>> AskDesktopChooser(const std::string& title, const std::string& start) {
  // The outer optional is empty when there is no display or no chooser program, and the caller
  // then tries another way to ask. An empty inner one means that the attempt is over without a
  // folder, and the caller treats it as a cancel.
  if (!detail::HasDisplay()) return std::nullopt;
  std::vector<std::string> arguments;
  std::string program;
  if (auto zenity = FindOnPath("zenity")) {
    program = *zenity;
    // The trailing separator opens the folder itself rather than its parent with it selected.
    arguments = {"zenity", "--file-selection", "--directory", "--title=" + title,
                 "--filename=" + (start.ends_with('/') ? start : start + "/")};
  } else if (auto kdialog = FindOnPath("kdialog")) {
    program = *kdialog;
    arguments = {"kdialog", "--title", title, "--getexistingdirectory", start};
  } else {
    return std::nullopt;
  }
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return std::optional<std::string>();
  const long pid = detail::SpawnProcess(program, arguments, "", output[1]);
  // This process must give up its write end, or the read below would never see the end of the
  // output.
  close(output[1]);
  std::string chosen;
  if (pid >= 0) {
    char buffer[4096];
    while (true) {
      // The output is read to its end before the wait: a child blocked on a full pipe would never
      // exit.
      const ssize_t got = read(output[0], buffer, sizeof buffer);
      if (got > 0) {
        chosen.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(output[0]);
  if (pid < 0) return std::optional<std::string>();
  const auto code = detail::WaitForChild(pid);
  // Takes off the line end the chooser prints: "/data/games\n" becomes "/data/games". Only one is
  // removed, as a folder's name may itself end in a line break.
  if (chosen.ends_with('\n')) chosen.pop_back();
  // A nonzero exit code discards whatever was printed.
  if (code != 0u || chosen.empty()) return std::optional<std::string>();
  return std::optional<std::string>(chosen);
}

// Asks on the terminal; an empty line or the end of input cancels.
std::optional<std::string> AskTerminal(const std::string& title) {
  while (true) {
    // The prompt goes to stderr, so it does not mix with anything written to standard output. A
    // path that is not a folder is reported and asked for again.
    std::fprintf(stderr, "%s\nFolder (empty to cancel): ", title.c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) return std::nullopt;
    if (IsFolder(line)) return line;
    std::fprintf(stderr, "There is no folder \"%s\".\n", line.c_str());
  }
}

class PosixFileOpenDialog final : public FileOpenDialog {
 public:
  Dword GetOptions() const override { return options_; }
  void SetOptions(Dword options) override { options_ = options; }
  void SetTitle(std::wstring_view title) override { title_ = title; }
  void SetDefaultFolder(std::wstring_view folder) override { default_folder_ = folder; }

  ComResult Show(Window owner) override {
    // Clears the answer of an earlier Show, so that after a cancel GetResultFileSystemPath returns
    // nothing.
    result_.reset();
    auto& s = detail::State();
    std::optional<std::wstring> last;
    {
      std::lock_guard lock(s.mutex);
      // Copied so that StartFolder can look at the disk without holding the lock.
      last = s.folder_picked_last;
    }
    const std::string start = StartFolder(last, default_folder_);
    {
      std::lock_guard lock(s.mutex);
      // Recorded before the outcome is known, for scripted and real dialogs alike, with the start
      // folder actually worked out.
      s.folder_picker_shows.push_back({options_, title_, owner, WideFromUtf8Lossy(start)});
      if (s.folder_picker_scripted) {
        // Each show uses up one answer. When none are left the result stays empty, which reads as
        // a cancel.
        if (!s.folder_picker_answers.empty()) {
          result_ = std::move(s.folder_picker_answers.front());
          s.folder_picker_answers.pop_front();
        }
        // A cancel keeps the folder remembered from before.
        if (result_) s.folder_picked_last = result_;
        return result_ ? ComResult::kOk : ComResult::kCancelled;
      }
    }
    const std::string title = Utf8FromWide(title_).value_or("Select a folder");
    // A desktop chooser program, else our own window, else the terminal.
    std::optional<std::string> chosen;
    // Tests the outer optional only. A cancel in the chooser gets in here with an empty folder, so
    // the player is not asked a second time by the window or the terminal.
    if (auto desktop = AskDesktopChooser(title, start)) {
      chosen = std::move(*desktop);
    } else if (auto window = detail::ShowFolderPickerWindow(title, start)) {
      chosen = std::move(*window);
    } else if (isatty(STDIN_FILENO)) {
      chosen = AskTerminal(title);
    } else {
      // The caller sees a cancel, as the Windows picker gives no other answer; the player is told why.
      std::fprintf(stderr, "No folder could be asked for (\"%s\"): no folder picker can be shown here and there is no terminal to ask on.\n",
                   title.c_str());
      std::fflush(stderr);
    }
    if (!chosen) return ComResult::kCancelled;
    result_ = WideFromUtf8Lossy(*chosen);
    // Locked again only now, since the choice above can take as long as the player likes.
    std::lock_guard lock(s.mutex);
    s.folder_picked_last = result_;
    return ComResult::kOk;
  }

  std::optional<std::wstring> GetResultFileSystemPath() const override { return result_; }

 private:
  Dword options_ = 0;
  std::wstring title_;
  std::wstring default_folder_;
  // Holds a value only after a Show that returned kOk.
  std::optional<std::wstring> result_;
};

}  // namespace

// Returns null when COM has not been initialised, or when the state is set to make creation fail;
// callers must check before using the dialog.
std::unique_ptr<FileOpenDialog> CoCreateFileOpenDialog() {
  if (control::ComInitializationDepth() == 0) return nullptr;
  {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (s.folder_picker_creation_fails) return nullptr;
  }
  return std::make_unique<PosixFileOpenDialog>();
}

}  // namespace win32
