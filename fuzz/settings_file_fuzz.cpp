// The player's configuration file: every input is the file. The registry (with the settings the player
// settings panel changes) loads it, saves it unchanged, takes the panel's changes (keyboard mode, a key
// captured for a control, display mode and window size), saves in place, takes the panel's reset of the
// keys and another size, and saves again. After each save the file reads back as what the registry holds;
// a save that failed left the file as it was, and a file that did not parse is kept beside itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/quor/hid/input_system_impl.h"
#include "platform/quor/log.h"
#include "platform/quor/settings_registry.h"

namespace {

using quor::SettingKind;
using quor::SettingsRegistry;

// The window's settings, as the window declares them, and the input system's own.
void DeclarePanelSettings(SettingsRegistry& registry) {
  registry.Declare("ui.fullscreen", SettingKind::kBool, "true", "Show the game full screen");
  registry.Declare("ui.window_width", SettingKind::kInt, "0", "Window width (0: automatic)", {0, 16384});
  registry.Declare("ui.window_height", SettingKind::kInt, "0", "Window height (0: automatic)", {0, 16384});
  quor::hid::DeclareInputSettings(registry);
}

std::optional<std::string> FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A second registry reads the saved file as the first holds it: every declared setting the player's
// layer has, with the same text.
void CheckReadsBack(const SettingsRegistry& registry, const std::filesystem::path& path) {
  SettingsRegistry again;
  DeclarePanelSettings(again);
  if (!again.Load(path)) std::abort();
  for (const std::string& key : registry.DeclaredKeys())
    if (again.GetLayerText(SettingsRegistry::kLayerConfigFile, key) !=
        registry.GetLayerText(SettingsRegistry::kLayerConfigFile, key))
      std::abort();
}

// A save that succeeded reads back; one that failed wrote nothing.
void Save(SettingsRegistry& registry, const std::filesystem::path& path) {
  const std::optional<std::string> before = FileText(path);
  if (registry.Save(path)) {
    CheckReadsBack(registry, path);
  } else if (FileText(path) != before) {
    std::abort();
  }
}

void SetPanelSize(SettingsRegistry& registry, const char* width, const char* height) {
  // The height follows only a width the registry took, as the panel does it.
  if (registry.SetText("ui.window_width", width)) (void)registry.SetText("ui.window_height", height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    // Every refused value and every file written anew is logged.
    quor::log::Category("core").SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)quiet;
  const std::filesystem::path folder = fuzz::Folder();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    std::filesystem::remove(entry.path(), error);
  fuzz::WriteFolderFile("config.toml", data, size);
  const std::filesystem::path path = folder / "config.toml";
  const std::string original(reinterpret_cast<const char*>(data), size);

  SettingsRegistry registry;
  DeclarePanelSettings(registry);
  const bool parsed = registry.Load(path).has_value();
  // Nothing changed: a file that parsed is not written.
  Save(registry, path);
  if (parsed && FileText(path) != original) std::abort();
  // A file that did not parse is kept beside itself before the save writes it anew.
  if (!parsed && FileText(std::filesystem::path(path) += ".bak") != original) std::abort();

  quor::hid::InputSystem input(registry);
  quor::hid::IKeyBindingRegistry& bindings = input.GetKeyBindings();
  (void)registry.SetText("hid.mnk_mode", input.GetKeyboardMode() ? "false" : "true");
  if (auto jump = bindings.FindBySettingKey("hid.keybind_a")) {
    if (auto key = input.KeyFromName("Ctrl+F"); key && bindings.SetKeys(*jump, {*key}))
      (void)registry.SetText("hid.mnk_mode", "true");
  }
  (void)registry.SetText("ui.fullscreen", registry.GetBool("ui.fullscreen") ? "false" : "true");
  SetPanelSize(registry, "1280", "720");
  Save(registry, path);

  for (const char* setting : {"hid.keybind_a", "hid.keybind_lstick_up", "hid.keybind_start"})
    if (auto action = bindings.FindBySettingKey(setting)) (void)bindings.ResetToDefault(*action);
  SetPanelSize(registry, "800", "450");
  Save(registry, path);
  return 0;
}
