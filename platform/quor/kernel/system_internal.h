#pragma once
// What the kernel's storage, screen and settings parts share among themselves.

#include <vector>

#include "platform/quor/kernel/system_control.h"

namespace quor::kernel {

// The storage devices present, by id.
std::vector<SelectorChoice> StorageDeviceList();
bool StorageDevicePresent(uint32_t device_id);

void ResetFiles();
void ResetSystemUi();
void ResetUserSettings();

}  // namespace quor::kernel
