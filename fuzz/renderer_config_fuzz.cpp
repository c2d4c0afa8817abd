// The renderer configuration file: entry count and entries, chosen for a video mode taken from the
// input's last bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/render/renderer_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RendererVideoMode mode{1280, 720, 0, 1, 1};
  if (size >= sizeof mode) {
    std::memcpy(&mode, data + size - sizeof mode, sizeof mode);
    size -= sizeof mode;
  }
  RendererConfigEntry chosen;
  const RendererConfigResult result = ChooseRendererConfig(data, size, mode, &chosen);
  if (result.choice == RendererConfigChoice::kMatched && chosen.width != mode.width) __builtin_trap();
  return 0;
}
