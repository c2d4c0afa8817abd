/*
 * Implements keyboard mode and key bindings directly on the settings registry. No binding is
 * cached: each lookup parses the setting's text again, and each change writes the text back, so
 * the settings and the bindings cannot drift apart. An action is an index into the BindingActions
 * table, which supplies the setting name and default keys. The registry is held by reference and
 * must outlive the input system.
 */
#include "platform/quor/hid/input_system_impl.h"

#include <algorithm>

#include "platform/quor/hid/key_bindings.h"

namespace quor::hid {
namespace {

// Actions are plain ints from the caller, so they are checked before they index the table; the
// negative test comes first because the cast would turn -1 into a huge number.
bool IsAction(BindingAction action) { return action >= 0 && size_t(action) < BindingActions().size(); }

class KeyBindingRegistry : public IKeyBindingRegistry {
 public:
  explicit KeyBindingRegistry(SettingsRegistry& registry) : registry_(registry) {}

  std::optional<BindingAction> FindBySettingKey(std::string_view setting_key) const override {
    const auto actions = BindingActions();
    for (size_t i = 0; i < actions.size(); ++i)
      if (setting_key == actions[i].setting_key) return BindingAction(i);
    return std::nullopt;
  }

  // The registry refuses a setting with a name that is not a key; one read before the setting
  // was declared may still hold such names, which bind nothing.
  std::vector<Key> GetKeys(BindingAction action) const override {
    std::vector<Key> keys;
    if (!IsAction(action)) return keys;
    const std::string text = registry_.GetTextOr(BindingActions()[size_t(action)].setting_key, "");
    for (std::string_view name : SplitKeyNames(text)) {
      auto key = ParseKeyName(name);
      // Names differing only in case give the same key, so "W,w" yields one entry.
      if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    }
    return keys;
  }

  // When several actions share a key, the lowest index wins. Modifiers are part of the comparison,
  // so Ctrl+W does not match a binding of plain W.
  std::optional<BindingAction> FindActionUsingKey(const Key& key) const override {
    for (size_t i = 0; i < BindingActions().size(); ++i) {
      const std::vector<Key> keys = GetKeys(BindingAction(i));
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) return BindingAction(i);
    }
    return std::nullopt;
  }

  Result<void> SetKeys(BindingAction action, const std::vector<Key>& keys) override {
    if (!IsAction(action)) return MakeError("No control " + std::to_string(action) + ".");
    // The whole text is built before anything is written, so a key without a name leaves the old
    // binding in place. Space and Ctrl+S become "Space,Ctrl+S"; an empty list gives an empty text,
    // which binds nothing.
    std::string text;
    for (const Key& key : keys) {
      const std::string name = FormatKeyName(key);
      if (name.empty()) return MakeError("Key " + std::to_string(key.code) + " cannot be bound.");
      if (!text.empty()) text += ",";
      text += name;
    }
    return registry_.SetText(BindingActions()[size_t(action)].setting_key, text);
  }

  Result<void> ResetToDefault(BindingAction action) override {
    if (!IsAction(action)) return MakeError("No control " + std::to_string(action) + ".");
    const BindingActionInfo& info = BindingActions()[size_t(action)];
    return registry_.SetText(info.setting_key, info.default_keys);
  }

 private:
  SettingsRegistry& registry_;
};

}  // namespace

struct InputSystem::Impl {
  SettingsRegistry& registry;
  KeyBindingRegistry bindings;
  explicit Impl(SettingsRegistry& r) : registry(r), bindings(r) {}
};

void DeclareInputSettings(SettingsRegistry& registry) {
  registry.Declare("hid.mnk_mode", SettingKind::kBool, "false", "Play with the keyboard");
  for (const BindingActionInfo& info : BindingActions())
    registry.Declare(info.setting_key, SettingKind::kText, info.default_keys, "Keys of a control", {}, &CheckKeyNames);
}

// The bindings exist before their settings are declared, which works because their constructor
// only stores the registry reference.
InputSystem::InputSystem(SettingsRegistry& registry) : impl_(std::make_unique<Impl>(registry)) {
  DeclareInputSettings(registry);
}

InputSystem::~InputSystem() = default;

bool InputSystem::GetKeyboardMode() const { return impl_->registry.GetBool("hid.mnk_mode", false); }
IKeyBindingRegistry& InputSystem::GetKeyBindings() { return impl_->bindings; }
const IKeyBindingRegistry& InputSystem::GetKeyBindings() const { return impl_->bindings; }
Result<Key> InputSystem::KeyFromName(std::string_view name) const { return ParseKeyName(name); }
std::string InputSystem::KeyName(const Key& key) const { return FormatKeyName(key); }

}  // namespace quor::hid
