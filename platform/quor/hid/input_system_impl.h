#pragma once
// The input system quor's title application runs, over the settings registry.

#include <memory>

#include "platform/quor/hid/input_system.h"
#include "platform/quor/settings_registry.h"

namespace quor::hid {

// Declares "hid.mnk_mode" and the nine "hid.keybind_" settings with their default keys.
void DeclareInputSettings(SettingsRegistry& registry);

class InputSystem : public IInputSystem {
 public:
  explicit InputSystem(SettingsRegistry& registry);
  ~InputSystem() override;

  bool GetKeyboardMode() const override;
  IKeyBindingRegistry& GetKeyBindings() override;
  const IKeyBindingRegistry& GetKeyBindings() const override;
  Result<Key> KeyFromName(std::string_view name) const override;
  std::string KeyName(const Key& key) const override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quor::hid
