#pragma once
// A window of its own for one of the launcher's dialogs (SDL2 + OpenGL + Dear ImGui), for a
// desktop that offers none (internal to platform/win32).

#include <functional>
#include <string>

namespace win32::detail {

struct DialogSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const DialogSize&, const DialogSize&) = default;
};

// Opens a window titled `title` and draws `frame` (one ImGui frame over the whole window) until it
// returns false; true then. Closing the window ends it too, with `closed` set. False when no window
// can be opened on the display. A frame is drawn only when something happened (input, the window
// shown, moved or resized), so an idle window costs nothing. With `fit`, the window takes the size it
// gives after each frame, and is shown once it has it.
bool RunDialogWindow(const std::string& title, int width, int height, const std::function<bool()>& frame,
                     bool* closed, const std::function<DialogSize()>& fit = {});

// Begins an ImGui window without decoration that covers the whole display; end it with ImGui::End.
void BeginWholeDisplayWindow(const char* name);

}  // namespace win32::detail
