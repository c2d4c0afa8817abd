#pragma once
// The player's options (format 4, a 19-byte file).

#include <cstdint>

#include "game/services/save_record.h"

class OptionsData : public SaveRecord {
 public:
  static constexpr uint32_t kFormat = 4;
  static constexpr int kFileSize = 19;

  OptionsData();

  bool Read(Stream& stream) override;
  void Write(Stream& stream) override;
  int64_t WrittenSize() const override { return kFileSize - 4; }
  // The defaults, the display value from the renderer, and loaded language = language.
  void Reset();

  int32_t language = 0;         // text archive of the current language; not stored
  int32_t loaded_language = 0;  // text archive the string table holds; not stored
  uint32_t option_word = 0;
  uint8_t vibration = 1;        // option byte 1; a profile read sets it
  uint8_t hints = 1;
  uint8_t option_byte3 = 1;
  uint8_t slot0_flag_a = 0;
  uint8_t slot1_flag_b = 0;
  uint8_t slot1_flag_a = 0;
  uint8_t slot2_flag_b = 0;
  float display_value = 0.0f;
};
