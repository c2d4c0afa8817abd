#pragma once
// Test control of the UI system's headless back end: key presses with modifiers, the mouse,
// frames, and the text the last frame drew (so tests can find and click widgets by their text).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/ui/ui_system_impl.h"

namespace quor::ui {

struct DrawnText {
  std::string text;    // one run of text on one line, spaces between words restored
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float alpha = 1;     // below 1 for disabled widgets
  std::string window;  // the ImGui window that drew it
  float center_x() const { return (x0 + x1) / 2; }
  float center_y() const { return (y0 + y1) / 2; }
};

class UIControl {
 public:
  explicit UIControl(UISystem& ui) : ui_(ui) {}

  // `key` is a ui_keys.h number; `modifiers` the keys::Modifier bits reported with the event.
  void KeyDown(int key, uint8_t modifiers = 0, bool repeat = false);
  void KeyUp(int key, uint8_t modifiers = 0);
  // Down and up, both seen by the next frame.
  void Tap(int key, uint8_t modifiers = 0);
  void SetMouse(float x, float y, bool button_down);

  bool RunFrame();
  // Three frames: hover, press, release at (x, y).
  bool Click(float x, float y);
  // Clicks the centre of the last frame's first run that reads exactly `text`; false when none.
  bool ClickText(std::string_view text);

  const std::vector<DrawnText>& DrawnTexts() const;
  std::optional<DrawnText> FindText(std::string_view text) const;
  size_t DialogCount() const;
  size_t ListenerCount() const;

  // The real window's state (window back end only; 0 and false without a window).
  int WindowWidth() const;
  int WindowHeight() const;
  bool WindowFullscreen() const;

 private:
  UISystem& ui_;
};

}  // namespace quor::ui
