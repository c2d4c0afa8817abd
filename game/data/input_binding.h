#pragma once
// The player's controller: up to eight command numbers per button code, set on the driven entity while
// the button is held; buttons can be blocked until they are seen released.

#include <cstdint>

#include "game/data/entity_root.h"

class InputEventSet;
class MemoryStream;

inline constexpr int kBindingCodeCount = 128;
inline constexpr int kBindingSlotCount = 8;
inline constexpr uint8_t kBindingUnused = 255;
// Commands 0 to 31 are the bits of an entity's command word.
inline constexpr uint32_t kBindingCommandCount = 32;

class InputBinding : public Controller {
 public:
  explicit InputBinding(InputEventSet* input);
  ~InputBinding() override = default;

  // The binding file of that archive id; false after a data fault (the bindings read so far stay). An
  // entry whose command has no bit is skipped (logged).
  bool Load(int file_id);
  // The same over a stream already open on the file's bytes.
  bool Read(MemoryStream& stream);
  void Apply(EntityRoot& target) override;
  // Every code may act again, except those that closed a menu, until they are released.
  void ResetEnabled();
  void ReenableReleasedCodes();

  InputEventSet* input;
  uint8_t bindings[kBindingCodeCount][kBindingSlotCount];
  uint8_t enabled[kBindingCodeCount];
};
