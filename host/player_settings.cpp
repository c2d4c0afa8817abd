/*
 * Draws the settings panel with ImGui and applies each change as soon as it is made, either to the
 * settings registry or to the input system's key bindings. Draw runs per frame and returns false
 * once the panel should close; OnClosed clears the owner's flag. Clicking a binding button stores
 * its action and starts a capture, and a later Draw turns a key press into the new binding. The
 * handlers share status_, one line of feedback shown below the tabs. Writing the registry to the
 * config file is a separate step behind the Save button.
 */
#include "host/player_settings.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

#include <imgui.h>

#include "platform/quor/log.h"
#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_keys.h"

namespace host {
namespace {

namespace keys = quor::ui::keys;

struct BindingRow {
  const char* label;
  const char* setting_key;
};

constexpr BindingRow kBindingRows[] = {
    {"Move up", "hid.keybind_lstick_up"},
    {"Move down", "hid.keybind_lstick_down"},
    {"Move left", "hid.keybind_lstick_left"},
    {"Move right", "hid.keybind_lstick_right"},
    {"Jump / confirm (A)", "hid.keybind_a"},
    {"Back (B)", "hid.keybind_b"},
    {"X button", "hid.keybind_x"},
    {"Y button", "hid.keybind_y"},
    {"Pause / Start", "hid.keybind_start"},
};

struct WindowSize {
  int width;
  int height;
  const char* label;
};

constexpr WindowSize kWindowSizes[] = {
    {800, 450, "800 x 450"},     {960, 540, "960 x 540"},     {1280, 720, "1280 x 720"},
    {1600, 900, "1600 x 900"},   {1920, 1080, "1920 x 1080"},
};

// The calls below pass these as plain ints. Each assertion stops the build if ImGui gives its
// constant another value.
constexpr int kFirstUseEver = 4;
static_assert(ImGuiCond_FirstUseEver == kFirstUseEver);
constexpr int kBindingsTableFlags = 64;
static_assert(ImGuiTableFlags_RowBg == kBindingsTableFlags);

// Builds the text that KeyFromName has to resolve: held modifiers in the fixed order Ctrl, Shift,
// Alt, then the key. Left arrow with Ctrl and Shift down gives "Ctrl+Shift+Left". The keys in the
// switch have a fixed spelling here instead of the one from GetKeyName.
std::string CapturedKeyName(int key) {
  std::string name;
  const uint8_t modifiers = keys::GetModifiers();
  if (modifiers & keys::kModCtrl) name += "Ctrl+";
  if (modifiers & keys::kModShift) name += "Shift+";
  if (modifiers & keys::kModAlt) name += "Alt+";
  switch (key) {
    case keys::kLeftArrow: return name + "Left";
    case keys::kRightArrow: return name + "Right";
    case keys::kUpArrow: return name + "Up";
    case keys::kDownArrow: return name + "Down";
    case keys::kEnter: return name + "Return";
    case keys::kApostrophe: return name + "Quote";
    default: return name + keys::GetKeyName(key);
  }
}

// The first key pressed this frame that can be captured: neither a modifier nor an F-key.
int FirstCapturableKey() {
  for (int key = keys::kFirst; key <= keys::kLast; ++key) {
    // Passing over modifiers lets the player hold Ctrl while reaching for the main key, without
    // the capture ending on Ctrl itself.
    if (keys::IsModifierKey(key) || keys::IsFunctionKey(key)) continue;
    if (keys::IsKeyPressed(key)) return key;
  }
  // Zero means no key this frame; Draw tests the result as a condition and relies on that.
  return 0;
}

}  // namespace

PlayerSettings::PlayerSettings(quor::ui::IUISystem* ui, quor::hid::IInputSystem* input, bool* open_flag)
    : ui_(ui), input_(input), open_flag_(open_flag) {}

void PlayerSettings::OnClosed() {
  if (open_flag_) *open_flag_ = false;
}

bool PlayerSettings::SetSetting(std::string_view key, std::string_view value) {
  auto result = quor::GetSettingsRegistry().SetText(key, value);
  // Success empties the status, so an older error does not linger beside a change that worked.
  status_ = result ? std::string() : result.error().message;
  return result.has_value();
}

bool PlayerSettings::Draw() {
  if (first_draw_) {
    if (quor::log::Category("core").IsEnabled(quor::log::kInfo))
      quor::log::Write("core", quor::log::kInfo, "Player settings panel opened");
    first_draw_ = false;
  }

  // The panel stays inside the program's window, however small that is or becomes: its size is
  // bounded by the window's, and a panel left outside is moved back in.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowSize(ImVec2(480, 400), kFirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), display);
  // The size is zero until a first Begin has filled it in, so the first frame takes the other
  // branch and centres the panel.
  if (last_size_.x > 0) {
    // With a display 800 wide and a panel 480 wide, x may run from 0 to 320, so a panel at 500
    // moves to 320. The inner max keeps the upper bound from going negative when the panel is
    // larger than the window, which std::clamp does not allow.
    const ImVec2 inside(std::clamp(last_pos_.x, 0.0f, std::max(0.0f, display.x - last_size_.x)),
                        std::clamp(last_pos_.y, 0.0f, std::max(0.0f, display.y - last_size_.y)));
    // Set only when it differs: forcing last frame's position each time would undo the player's
    // dragging.
    if (inside.x != last_pos_.x || inside.y != last_pos_.y) ImGui::SetNextWindowPos(inside);
  } else {
    // The pivot of one half places the panel's middle, not its top left corner, at the centre of
    // the display.
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), kFirstUseEver, ImVec2(0.5f, 0.5f));
  }
  bool keep_open = true;
  // Tested before the capture code below clears capturing_. Tested after it, the Esc that cancels
  // a capture would close the panel as well.
  if (!capturing_ && keys::IsKeyPressed(keys::kEscape)) keep_open = false;

  quor::hid::IKeyBindingRegistry& bindings = input_->GetKeyBindings();
  const bool shown = ImGui::Begin("Orvandel | Settings", &keep_open);
  last_pos_ = ImGui::GetWindowPos();
  last_size_ = ImGui::GetWindowSize();
  if (shown) {
    if (ImGui::BeginTabBar("Settings tabs")) {
      if (ImGui::BeginTabItem("Controls")) {
        bool keyboard_mode = input_->GetKeyboardMode();
        if (ImGui::Checkbox("Enable keyboard controls", &keyboard_mode))
          SetSetting("hid.mnk_mode", keyboard_mode ? "true" : "false");

        // A refused key leaves the capture running so the player can try another; an attempt to
        // set the binding ends it either way. Pressing the key the action already has is not a
        // conflict. The buttons come later in the frame, so a capture begun there first looks for
        // keys on a following Draw.
        if (capturing_) {
          if (keys::IsKeyPressed(keys::kEscape)) {
            capturing_ = false;
          } else if (const int pressed = FirstCapturableKey()) {
            auto key = input_->KeyFromName(CapturedKeyName(pressed));
            if (!key) {
              status_ = "That key cannot be assigned.";
            } else if (auto user = bindings.FindActionUsingKey(*key); user && *user != capture_target_) {
              status_ = "That key is already assigned to another control.";
            } else {
              // A new binding also turns keyboard mode on, and SetSetting then clears any refusal
              // left in status_.
              if (bindings.SetKeys(capture_target_, {*key}))
                SetSetting("hid.mnk_mode", "true");
              else
                status_ = "Could not change that binding.";
              capturing_ = false;
            }
          }
        }

        ImGui::TextWrapped("%s", "Select a binding and press a new key. Esc cancels.");
        if (ImGui::BeginTable("Keyboard bindings", 2, kBindingsTableFlags)) {
          for (const BindingRow& row : kBindingRows) {
            auto action = bindings.FindBySettingKey(row.setting_key);
            // A row whose setting key has no registered action is left out of the table.
            if (!action) continue;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(row.label);
            ImGui::TableSetColumnIndex(1);
            // The buttons of all rows share the ID "###binding"; the pushed setting key keeps them
            // apart.
            ImGui::PushID(row.setting_key);
            std::string text;
            if (capturing_ && capture_target_ == *action) {
              text = "Press a key...";
            } else {
              // Several keys on one action are joined, as in "W / Up".
              for (const quor::hid::Key& key : bindings.GetKeys(*action)) {
                if (!text.empty()) text += " / ";
                text += input_->KeyName(key);
              }
              if (text.empty()) text = "Unbound";
            }
            // ImGui takes the ID from "###" onwards and hides that part, so the button stays the
            // same widget while its text changes.
            text += "###binding";
            // A width of -FLT_MIN stretches the button to the right edge of its column.
            if (ImGui::Button(text.c_str(), ImVec2(-FLT_MIN, 0))) {
              capture_target_ = *action;
              capturing_ = true;
              status_.clear();
            }
            ImGui::PopID();
          }
          ImGui::EndTable();
        }

        if (ImGui::Button("Reset keyboard bindings")) {
          // Ends a pending capture, so that the next key press does not replace a default just
          // restored.
          capturing_ = false;
          // In the loop the reset stands to the left of &&, so it still runs for the remaining
          // rows after one has failed.
          bool all_reset = true;
          for (const BindingRow& row : kBindingRows)
            if (auto action = bindings.FindBySettingKey(row.setting_key))
              all_reset = bindings.ResetToDefault(*action).has_value() && all_reset;
          status_ = all_reset ? "Default keys restored." : "Some keys could not be reset.";
        }
        ImGui::TextWrapped("%s", "Steam Deck: remap the physical buttons in Steam > Controller Layout.");
        ImGui::EndTabItem();
      }

      if (ImGui::BeginTabItem("Display")) {
        const char* modes[] = {"Windowed", "Fullscreen"};
        int mode = ui_->GetFullscreen() ? 1 : 0;
        if (ImGui::Combo("Display mode", &mode, modes, int(std::size(modes))))
          SetSetting("ui.fullscreen", mode == 1 ? "true" : "false");

        const int width = ui_->GetWindowWidth(), height = ui_->GetWindowHeight();
        // A zero in either dimension is shown as "Automatic" rather than as a size.
        const std::string preview =
            width != 0 && height != 0 ? std::to_string(width) + " x " + std::to_string(height) : "Automatic";
        // The size cannot be picked in fullscreen. BeginDisabled and EndDisabled are called either
        // way and must stay paired.
        ImGui::BeginDisabled(ui_->GetFullscreen());
        if (ImGui::BeginCombo("Window size", preview.c_str())) {
          for (const WindowSize& size : kWindowSizes) {
            const bool selected = size.width == width && size.height == height;
            if (ImGui::Selectable(size.label, selected)) {
              // Height only follows a width the registry took, so a failure stays on show.
              if (SetSetting("ui.window_width", std::to_string(size.width)))
                SetSetting("ui.window_height", std::to_string(size.height));
            }
            if (selected) ImGui::SetItemDefaultFocus();
          }
          ImGui::EndCombo();
        }
        ImGui::EndDisabled();
        ImGui::TextWrapped("%s", "Fullscreen scales the game to the display.");
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }

    ImGui::Separator();
    if (ImGui::Button("Save settings")) {
      auto saved = quor::GetSettingsRegistry().Save(quor::GetPathSettings().config_file);
      status_ = saved ? "Settings saved." : saved.error().message;
    }
    ImGui::SameLine();
    if (ImGui::Button("Close")) keep_open = false;
    // The message goes in as an argument, not as the format, so a percent sign in an error text
    // prints as it is.
    if (!status_.empty()) ImGui::TextWrapped("%s", status_.c_str());
  }
  // ImGui needs End even when Begin returned false, as it does for a collapsed panel.
  ImGui::End();
  return keep_open;
}

}  // namespace host
