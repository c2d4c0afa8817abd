#pragma once
// The launcher's own folder picker, drawn with Dear ImGui: the folders of one folder at a time
// (files are not shown), a path to type, Up, OK and Cancel. The window it fills is the caller's.

#include <filesystem>
#include <string>
#include <vector>

namespace win32 {

class FolderBrowser {
 public:
  enum class Outcome { kOpen, kChosen, kCancelled };

  FolderBrowser(std::string title, std::filesystem::path start);

  // One frame over the whole display of the current ImGui context.
  Outcome Draw();

  const std::filesystem::path& folder() const { return folder_; }
  // The selected folder, or the one shown when none is selected.
  std::filesystem::path Chosen() const;
  const std::string& message() const { return message_; }

 private:
  void Enter(const std::filesystem::path& folder);

  std::string title_;
  std::filesystem::path folder_;
  std::vector<std::string> subfolders_;
  int selected_ = -1;
  std::string message_;
  std::vector<char> typed_;
};

}  // namespace win32
