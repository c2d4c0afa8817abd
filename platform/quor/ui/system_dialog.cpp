/*
 * InstallSystemDialogs gives the kernel two callbacks, which turn a device or message box request
 * into a SystemDialog and hand it to the UI. Draw merges keyboard, pad and mouse input into one
 * choice per frame and passes it to Answer, which ends system UI input and then calls the
 * callback. Input begun in the constructor is ended once, because answered_ lets only the first of
 * a choice, OnClosed or the destructor through.
 */
#include "platform/quor/ui/system_dialog.h"

#include <imgui.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/ui/ui_keys.h"

namespace quor::ui {
namespace {

constexpr uint16_t kPadUp = 0x0001, kPadDown = 0x0002, kPadLeft = 0x0004, kPadRight = 0x0008;
constexpr uint16_t kPadA = 0x1000, kPadB = 0x2000;

// Turns UTF-16 units into UTF-8: one byte below 0x80, two below 0x800, otherwise three. U+00E9
// gives C3 A9.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t ch : text) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

}  // namespace

// A focus past the last button falls back to the first: with two buttons, 5 becomes 0.
SystemDialog::SystemDialog(std::string title, std::string text, std::vector<std::string> buttons, uint32_t focus,
                           std::function<void(int)> answer)
    : title_(std::move(title)),
      text_(std::move(text)),
      buttons_(std::move(buttons)),
      focus_(focus < buttons_.size() ? int(focus) : 0),
      answer_(std::move(answer)) {
  kernel::BeginSystemUiInput();
}

SystemDialog::~SystemDialog() { Answer(-1); }

void SystemDialog::Answer(int button) {
  if (answered_) return;
  // Set before the calls below, so a nested Answer during the callback returns at once.
  answered_ = true;
  // The controllers go back to the title before it learns the answer, without the press that gave it.
  kernel::EndSystemUiInput();
  if (answer_) answer_(button);
}

uint16_t SystemDialog::PadPresses() {
  uint16_t pressed = 0;
  for (uint32_t user = 0; user < kXamMaxUsers; ++user) {
    const std::optional<XamGamepad> gamepad = kernel::ReadPadForSystemUi(user);
    // An absent pad reads as nothing held, so a button already down when the pad returns counts as
    // a press. Otherwise only new bits count: 0x0001 then 0x1001 gives 0x1000.
    const uint16_t held = gamepad ? gamepad->buttons : 0;
    // What was held when the dialog opened does not press anything.
    if (pad_seen_) pressed |= static_cast<uint16_t>(held & ~pad_held_[user]);
    pad_held_[user] = held;
  }
  // Set after the loop, so the first call only records the held buttons of every user.
  pad_seen_ = true;
  return pressed;
}

bool SystemDialog::Draw() {
  if (answered_) return false;
  const int count = int(buttons_.size());
  const uint16_t pad = PadPresses();
  // Adding count before the modulo wraps backwards: from 0 with three buttons, (0 + 2) % 3 is 2.
  if (keys::IsKeyPressed(keys::kLeftArrow) || keys::IsKeyPressed(keys::kUpArrow) || (pad & (kPadLeft | kPadUp)))
    focus_ = (focus_ + count - 1) % count;
  if (keys::IsKeyPressed(keys::kRightArrow) || keys::IsKeyPressed(keys::kDownArrow) ||
      keys::IsKeyPressed(keys::kTab) || (pad & (kPadRight | kPadDown)))
    focus_ = (focus_ + 1) % count;
  // -2 means no choice this frame, since -1 already means cancel.
  int chosen = -2;
  if (keys::IsKeyPressed(keys::kEnter) || keys::IsKeyPressed(keys::kSpace) ||
      keys::IsKeyPressed(keys::kKeypadEnter) || (pad & kPadA))
    chosen = focus_;
  else if (keys::IsKeyPressed(keys::kEscape) || (pad & kPadB))
    chosen = -1;

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Placed on the first frame only, so the user can move the window afterwards. The 0.5 pivot
  // centres it, and height 0 fits the content.
  if (!placed_) {
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x / 2, viewport->Pos.y + viewport->Size.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420, 0), ImGuiCond_Always);
    placed_ = true;
  }
  // ImGui takes the window's identity from the part after ###, so two dialogs with the same title
  // stay separate windows.
  const std::string window = title_ + "###system_dialog" + std::to_string(reinterpret_cast<uintptr_t>(this));
  if (ImGui::Begin(window.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextWrapped("%s", text_.c_str());
    ImGui::Spacing();
    for (int i = 0; i < count; ++i) {
      if (i > 0) ImGui::SameLine();
      const bool focused = i == focus_;
      if (focused) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
      ImGui::PushID(i);
      // Runs after the key and pad checks, so a click wins over them in the same frame.
      if (ImGui::Button(buttons_[size_t(i)].c_str())) chosen = i;
      ImGui::PopID();
      if (focused) ImGui::PopStyleColor();
    }
  }
  // ImGui needs End even when Begin returns false.
  ImGui::End();
  if (chosen == -2) return true;
  Answer(chosen);
  return false;
}

ScopeGuard InstallSystemDialogs(IUISystem& ui) {
  kernel::SetSystemUiPresenters(
      [&ui](std::vector<kernel::SelectorChoice> devices, std::function<void(uint32_t)> answer) {
        std::vector<std::string> names;
        for (const kernel::SelectorChoice& device : devices) names.push_back(device.name);
        names.push_back("Cancel");
        // Copies the devices, as the answer comes after this callback has returned. With two
        // devices, 0 and 1 pick one, while 2 (Cancel) and -1 both answer 0.
        auto pick = [devices, answer](int button) {
          const bool device = button >= 0 && size_t(button) < devices.size();
          answer(device ? devices[size_t(button)].device_id : 0);
        };
        ui.ShowDialog(std::make_unique<SystemDialog>("Select Storage Device",
                                                     devices.empty() ? "No storage device is available."
                                                                     : "Choose a storage device for saved data.",
                                                     std::move(names), 0, std::move(pick)));
      },
      [&ui](const kernel::ShownMessageBox& box, uint32_t focus, std::function<void(int)> answer) {
        std::vector<std::string> buttons;
        for (const std::u16string& label : box.buttons) buttons.push_back(Narrow(label));
        ui.ShowDialog(std::make_unique<SystemDialog>(Narrow(box.title), Narrow(box.text), std::move(buttons), focus,
                                                     std::move(answer)));
      });
  return ScopeGuard([] { kernel::SetSystemUiPresenters(nullptr, nullptr); });
}

}  // namespace quor::ui
