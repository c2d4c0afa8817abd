#pragma once
// The UI system quor's title application runs: Dear ImGui over a real window (SDL2 + OpenGL) when
// a display is present, or headless, where tests drive the frames and key events (ui_control.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_system.h"

namespace quor::ui {

enum class UIBackend {
  kNone,      // no UI: IsAvailable() is false
  kHeadless,  // ImGui frames without a window; tests feed keys
  kWindow,    // SDL2 window with ImGui's OpenGL back end
};

// kWindow when a display is present, else kNone.
UIBackend ChooseUIBackend();

// Declares "ui.fullscreen", "ui.window_width", "ui.window_height".
void DeclareUISettings(SettingsRegistry& registry);

class UISystem : public IUISystem {
 public:
  UISystem(SettingsRegistry& registry, UIBackend backend);
  ~UISystem() override;

  // Opens the window (kWindow). False when it cannot; the system is then unavailable.
  bool Start();
  // One frame: window events become key events for the listeners, the dialogs are drawn and the
  // frame is shown. False once the window's close button has been pressed.
  bool Frame();
  // Closes the window and every dialog (calling OnClosed); call it while the dialogs' owners
  // still live. Destroying the system without Stop drops the dialogs without OnClosed.
  void Stop();

  bool IsAvailable() const override;
  ScopeGuard RegisterListener(IUIEventListener& listener) override;
  void ShowDialog(std::unique_ptr<IDialog> dialog) override;
  bool GetFullscreen() const override;
  int GetWindowWidth() const override;
  int GetWindowHeight() const override;

  // Whether the key with that virtual-key number is held (0x10 to 0x12 stand for either side's
  // Shift, Ctrl and Alt). Safe to call from any thread.
  bool IsVirtualKeyDown(uint32_t virtual_key) const;
  // How many times a key with that virtual-key number went down (key repeats not counted); it only
  // grows. Safe to call from any thread.
  uint32_t VirtualKeyPresses(uint32_t virtual_key) const;
  UIBackend backend() const;

  struct Impl;
  friend class UIControl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quor::ui
