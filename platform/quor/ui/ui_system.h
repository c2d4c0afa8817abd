#pragma once
// quor's UI toolkit: key events for listeners, dialogs drawn with Dear ImGui each frame, and the
// display settings. `UISystem` (ui_system_impl.h) is the implementation, with a headless back end
// for tests and a real window (SDL2 + OpenGL) when a display is present.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/quor/scope_guard.h"

namespace quor::ui {

enum UIEventKind : uint8_t {
  kUIEventKeyDown = 0,
  kUIEventKeyUp = 1,
};

// The event record listeners receive.
struct UIEvent {
  uint8_t kind = kUIEventKeyDown;
  uint8_t reserved[4] = {};
  uint8_t flags = 0;    // non-zero for an auto-repeated key press
  uint8_t handled = 0;  // a listener that used the event sets it; later listeners still see it
  uint8_t reserved2 = 0;
  uint32_t key_code = 0;  // virtual-key number (F2 is 113, Escape 27, A 65)
};
static_assert(offsetof(UIEvent, flags) == 5);

class IUIEventListener {
 public:
  virtual ~IUIEventListener() = default;
  virtual void OnUIAttached() {}
  virtual void OnUIEvent(UIEvent& event) = 0;
};

class IDialog {
 public:
  virtual ~IDialog() = default;
  // Draws one frame; false closes the dialog.
  virtual bool Draw() = 0;
  virtual void OnClosed() = 0;
  virtual bool TakesKeyboard() const = 0;
  virtual bool TakesMouse() const = 0;
  virtual void OnFocus() = 0;
  virtual const char* GetName() const = 0;
};

class DialogBase : public IDialog {
 public:
  void OnClosed() override {}
  bool TakesKeyboard() const override { return true; }
  bool TakesMouse() const override { return true; }
  void OnFocus() override {}
  const char* GetName() const override { return nullptr; }
};

class IUISystem {
 public:
  virtual ~IUISystem() = default;
  virtual bool IsAvailable() const = 0;
  // The listener gets every key event until the returned guard is destroyed or replaced.
  virtual ScopeGuard RegisterListener(IUIEventListener& listener) = 0;
  // Takes ownership of the dialog and draws it every frame until its Draw returns false; then
  // calls OnClosed and destroys it.
  virtual void ShowDialog(std::unique_ptr<IDialog> dialog) = 0;
  // Display settings: "ui.fullscreen", "ui.window_width", "ui.window_height" (0 when not set).
  virtual bool GetFullscreen() const = 0;
  virtual int GetWindowWidth() const = 0;
  virtual int GetWindowHeight() const = 0;
};

}  // namespace quor::ui
