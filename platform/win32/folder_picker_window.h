#pragma once
// A window of its own for the folder browser (SDL2 + OpenGL), for a desktop with no folder
// chooser program (internal to platform/win32).

#include <optional>
#include <string>

namespace win32::detail {

// Opens at `start`. Nothing when no window can be opened; else the chosen folder, or nothing inside
// when the player cancelled or closed the window.
std::optional<std::optional<std::string>> ShowFolderPickerWindow(const std::string& title, const std::string& start);

}  // namespace win32::detail
