#pragma once
// quor's input system: keyboard mode ("hid.mnk_mode") and the key-binding registry of the
// "hid.keybind_" actions. `InputSystem` (input_system_impl.h) is the implementation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/error.h"

namespace quor::hid {

enum KeyModifier : uint8_t {
  kModCtrl = 1,
  kModShift = 2,
  kModAlt = 4,
};

struct Key {
  uint32_t code = 0;       // virtual-key number
  uint8_t modifiers = 0;   // KeyModifier bits
  friend bool operator==(const Key&, const Key&) = default;
};

// One bindable action, e.g. the one stored under "hid.keybind_a".
using BindingAction = int;

class IKeyBindingRegistry {
 public:
  virtual ~IKeyBindingRegistry() = default;
  virtual std::optional<BindingAction> FindBySettingKey(std::string_view setting_key) const = 0;
  virtual std::vector<Key> GetKeys(BindingAction action) const = 0;
  // The action that already uses `key`, if any.
  virtual std::optional<BindingAction> FindActionUsingKey(const Key& key) const = 0;
  // Also writes the action's setting, so saving the registry keeps the binding.
  virtual Result<void> SetKeys(BindingAction action, const std::vector<Key>& keys) = 0;
  virtual Result<void> ResetToDefault(BindingAction action) = 0;
};

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;
  virtual bool GetKeyboardMode() const = 0;
  virtual IKeyBindingRegistry& GetKeyBindings() = 0;
  virtual const IKeyBindingRegistry& GetKeyBindings() const = 0;
  // "Ctrl+Shift+A" -> key; an unknown name is an error.
  virtual Result<Key> KeyFromName(std::string_view name) const = 0;
  virtual std::string KeyName(const Key& key) const = 0;
};

}  // namespace quor::hid
