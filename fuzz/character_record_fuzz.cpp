// The character's part of a level object record, as Character::Read takes it after the model entity's.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "game/character/character_record.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  CharacterRecord record;
  const bool ok = ReadCharacterRecord(stream, &record);
  // A record read whole never leaves a side index outside the side-health table, and never reads past
  // the bytes it was given.
  constexpr int32_t kSides = static_cast<int32_t>(std::size(guest_data::kSideHealthTable));
  if (ok && record.side > 0 && record.health >= 0 && record.side - 1 >= kSides) __builtin_trap();
  if (stream.Tell() > static_cast<int>(size)) __builtin_trap();
  if (ok && record.hiddenFrames.size() > 255) __builtin_trap();
  return 0;
}
