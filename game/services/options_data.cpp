/*
 * Reads, writes and resets the player's options. Read and Write must keep the same field order:
 * one word, seven flag bytes and a float, 15 bytes together.
 */
#include "game/services/options_data.h"

#include <bit>

#include "game/data/stream.h"
#include "game/services/storage_support.h"

OptionsData::OptionsData() : SaveRecord(kFormat) {}

bool OptionsData::Read(Stream& stream) {
  uint8_t bytes[kFileSize - 4];
  // Taking all bytes in one read means a short file fails before any field changes.
  if (stream.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes)) return false;
  auto u32 = [&](int at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  option_word = u32(0);
  vibration = bytes[4] != 0;
  hints = bytes[5] != 0;
  option_byte3 = bytes[6] != 0;
  slot0_flag_a = bytes[7] != 0;
  slot1_flag_a = bytes[8] != 0;
  slot1_flag_b = bytes[9] != 0;
  slot2_flag_b = bytes[10] != 0;
  // The float starts at offset 11, after the word and seven flags.
  display_value = std::bit_cast<float>(u32(11));
  loaded_language = language;
  // Reading pushes the stored value to the renderer, while Reset takes the renderer's value
  // instead.
  SetRendererDisplayValue(display_value);
  return true;
}

void OptionsData::Write(Stream& stream) {
  WriteU32(stream, option_word);
  WriteU8(stream, vibration);
  WriteU8(stream, hints);
  WriteU8(stream, option_byte3);
  WriteU8(stream, slot0_flag_a);
  WriteU8(stream, slot1_flag_a);
  WriteU8(stream, slot1_flag_b);
  WriteU8(stream, slot2_flag_b);
  WriteF32(stream, display_value);
}

void OptionsData::Reset() {
  option_word = 0;
  vibration = 1;
  hints = 1;
  option_byte3 = 1;
  slot0_flag_a = slot1_flag_b = slot1_flag_a = slot2_flag_b = 0;
  display_value = GetRendererDisplayValue();
  loaded_language = language;
}
