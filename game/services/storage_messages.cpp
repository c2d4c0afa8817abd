#include "game/services/storage_messages.h"

namespace {

constexpr StorageMessage kMessages[9] = {
    {0x0401, 0x0400, {0x0409, 0x040B}, 2, 1},  // 1: saving into a record loaded corrupt
    {0x0402, 0x0403, {0x0409, 0x040B}, 2, 1},  // 2: the package cannot be opened, or a file is corrupt
    {0x0401, 0x0404, {0x0409, 0}, 1, 1},       // 3: the chosen device was removed
    {0x0413, 0x0414, {0x0411, 0x0412}, 2, 2},  // 4: a selection ended without a device
    {0x0415, 0x0416, {0x040C, 0}, 1, 2},       // 5: the saved data was reset
    {0x0413, 0x0417, {0x040C, 0}, 1, 1},       // 6: the device is gone
    {0x0415, 0x0F03, {0x0408, 0x0407}, 2, 2},  // 7: reset the saved data?
    {0x0418, 0x0419, {0x0411, 0x0412}, 2, 2},  // 8: not enough space for the package
    {0x0421, 0x0422, {0x040C, 0x0412}, 2, 2},  // 9: the chosen device already holds the package
};

}  // namespace

const StorageMessage* FindStorageMessage(uint32_t message) {
  return message >= 1 && message <= 9 ? &kMessages[message - 1] : nullptr;
}
