#pragma once
// The console's device selector and message boxes as dialogs in the window: the buttons answer by
// mouse, by keyboard (arrows or Tab move, Enter or Space press, Escape cancels) or by any pad
// (d-pad moves, A presses, B cancels).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/quor/scope_guard.h"
#include "platform/quor/ui/ui_system.h"

namespace quor::ui {

class SystemDialog : public DialogBase {
 public:
  // `answer` gets the pressed button's index, or -1 when cancelled (also when the UI closes first).
  SystemDialog(std::string title, std::string text, std::vector<std::string> buttons, uint32_t focus,
               std::function<void(int)> answer);
  ~SystemDialog() override;

  bool Draw() override;
  void OnClosed() override { Answer(-1); }
  const char* GetName() const override { return title_.c_str(); }

 private:
  void Answer(int button);
  // Buttons newly pressed on any pad since the last frame.
  uint16_t PadPresses();

  std::string title_, text_;
  std::vector<std::string> buttons_;
  int focus_;
  std::function<void(int)> answer_;
  bool answered_ = false;
  bool placed_ = false;
  uint16_t pad_held_[4] = {};
  bool pad_seen_ = false;
};

// Makes the kernel show its device selector and message boxes as dialogs of `ui` until the guard
// ends; `ui` must outlive the guard.
[[nodiscard]] ScopeGuard InstallSystemDialogs(IUISystem& ui);

}  // namespace quor::ui
