#pragma once
// Something that declares and reads settings in a registry.

#include "platform/quor/settings_registry.h"

namespace quor {

class SettingOwner {
 public:
  explicit SettingOwner(SettingsRegistry& registry) : registry_(&registry) {}
  SettingsRegistry& settings() const { return *registry_; }

 protected:
  ~SettingOwner() = default;

 private:
  SettingsRegistry* registry_;
};

}  // namespace quor
