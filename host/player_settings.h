#pragma once
// The player settings panel: display mode, window size, keyboard controls and key bindings.

#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "platform/quor/hid/input_system.h"
#include "platform/quor/ui/ui_system.h"

namespace host {

class PlayerSettings : public quor::ui::DialogBase {
 public:
  // `open_flag` is the owner's settings-open flag; the panel clears it when it closes.
  PlayerSettings(quor::ui::IUISystem* ui, quor::hid::IInputSystem* input, bool* open_flag);

  bool Draw() override;
  void OnClosed() override;

  const std::string& status() const { return status_; }
  bool capturing() const { return capturing_; }

 private:
  // True when the registry took the value.
  bool SetSetting(std::string_view key, std::string_view value);

  quor::ui::IUISystem* ui_;
  quor::hid::IInputSystem* input_;
  bool* open_flag_;
  bool first_draw_ = true;
  quor::hid::BindingAction capture_target_ = 0;
  bool capturing_ = false;
  std::string status_;
  // Where the panel was last drawn, to keep it inside the program's window.
  ImVec2 last_pos_{0, 0};
  ImVec2 last_size_{0, 0};
};

}  // namespace host
