/*
 * Records a message box in the shared state, then tries SDL's simple box, a window drawn by
 * MessageDialog and a line on standard error, in that order, until one works. MessageBoxW returns
 * kIdOk whichever way was used.
 */
#include <cstdio>

#include <SDL.h>

#include "platform/win32/desktop.h"
#include "platform/win32/dialog_window.h"
#include "platform/win32/message_dialog.h"
#include "platform/win32/stand_in_state.h"
#include "platform/win32/win32.h"

namespace win32 {
namespace {

const char* IconKind(unsigned type) {
  // The icon kind is a number in bits 4 to 7, not a set of flags: 0x30 (warning) is also 0x10 |
  // 0x20, so the whole value is compared.
  switch (type & 0xF0) {
    case kMbIconError: return "error";
    case kMbIconQuestion: return "question";
    case kMbIconWarning: return "warning";
    case kMbIconInformation: return "information";
    default: return "none";
  }
}

Uint32 DialogFlags(unsigned type) {
  switch (type & 0xF0) {
    case kMbIconError: return SDL_MESSAGEBOX_ERROR;
    case kMbIconWarning: return SDL_MESSAGEBOX_WARNING;
    // SDL has no question icon.
    case kMbIconQuestion:
    case kMbIconInformation: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

// A dialog on the desktop with one OK button: SDL's, else (a desktop without the fonts or the
// program SDL's needs) our own window. False when neither could be shown.
bool ShowDialog(const std::string& caption, const std::string& text, unsigned type) {
  if (!detail::HasDisplay()) return false;
  detail::ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool shown = SDL_ShowSimpleMessageBox(DialogFlags(type), caption.c_str(), text.c_str(), nullptr) == 0;
  // Balances the init above; SDL counts them.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (shown) return true;
  MessageDialog dialog(text, type);
  bool closed = false;
  // The size is passed as a callback because Draw works it out.
  return detail::RunDialogWindow(
      caption, 480, 170, [&] { return dialog.Draw(); }, &closed, [&] { return dialog.WantedSize(); });
}

}  // namespace

int MessageBoxW(Window owner, std::wstring_view text, std::wstring_view caption, unsigned type) {
  {
    auto& s = detail::State();
    // Locked for the record only, so an open dialog does not block other users of the state.
    std::lock_guard lock(s.mutex);
    s.message_boxes.push_back({owner, std::wstring(text), std::wstring(caption), type});
  }
  // Text with no UTF-8 form becomes a single "?".
  const std::string caption_text = Utf8FromWide(caption).value_or("?");
  const std::string message = Utf8FromWide(text).value_or("?");
  if (ShowDialog(caption_text, message, type)) return kIdOk;
  const std::string line = caption_text + " [" + IconKind(type) + "]: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return kIdOk;
}

}  // namespace win32
