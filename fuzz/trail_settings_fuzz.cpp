// The character trail's settings file, as CharacterModel::Load reads it.
#include <cstddef>
#include <cstdint>

#include "game/render/model/trail_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TrailSettings out;
  out.sampleCount = 0xDEAD;
  const char* error = nullptr;
  const bool ok = ParseTrailSettings(data, size, &out, &error);
  if (ok) {
    if (size < kTrailSettingsBytes || out.sampleCount == 0 || out.sampleCount > kTrailMaxSamples) __builtin_trap();
    // Twelve vertices per interval never pass the draw's array.
    if (12 * (out.sampleCount - 1) > static_cast<uint32_t>(kTrailVertexCapacity)) __builtin_trap();
  } else if (error == nullptr || out.sampleCount != 0xDEAD) {
    __builtin_trap();
  }
  return 0;
}
