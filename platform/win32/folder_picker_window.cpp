/*
 * Runs the folder browser in a 640 by 480 window until a frame reports an outcome other than
 * kOpen.
 */
#include "platform/win32/folder_picker_window.h"

#include <filesystem>

#include "platform/win32/dialog_window.h"
#include "platform/win32/folder_browser.h"

namespace win32::detail {

std::optional<std::optional<std::string>> ShowFolderPickerWindow(const std::string& title, const std::string& start) {
  FolderBrowser browser(title, start);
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
  // The outer optional is filled here, so the caller can tell a cancelled choice from the nullopt
  // above.
  if (closed || outcome != FolderBrowser::Outcome::kChosen) return std::optional<std::string>();
  return std::optional<std::string>(browser.Chosen().string());
}

}  // namespace win32::detail
