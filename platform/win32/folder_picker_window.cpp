#include "platform/win32/folder_picker_window.h"

#include <cstdlib>
#include <filesystem>

#include "platform/win32/dialog_window.h"
#include "platform/win32/folder_browser.h"

namespace win32::detail {
namespace {

std::filesystem::path StartFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  return error ? std::filesystem::path("/") : current;
}

}  // namespace

std::optional<std::optional<std::string>> ShowFolderPickerWindow(const std::string& title) {
  FolderBrowser browser(title, StartFolder());
  FolderBrowser::Outcome outcome = FolderBrowser::Outcome::kOpen;
  bool closed = false;
  const bool shown = RunDialogWindow(
      title, 640, 480,
      [&] {
        outcome = browser.Draw();
        return outcome == FolderBrowser::Outcome::kOpen;
      },
      &closed);
  if (!shown) return std::nullopt;
  if (closed || outcome != FolderBrowser::Outcome::kChosen) return std::optional<std::string>();
  return std::optional<std::string>(browser.Chosen().string());
}

}  // namespace win32::detail
