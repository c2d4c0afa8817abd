// A downloaded rival item as the rival card reads it: the checkpoint of the pair's lower and of its
// higher row.
#include <cstddef>
#include <cstdint>

#include "game/states/frontend/elements/rival_card_checkpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool higher : {false, true}) {
    const RivalCheckpoint checkpoint = ReadRivalCheckpoint(data, size, higher);
    // What is accepted is a checkpoint a saved progress record could hold.
    if (checkpoint.fault == nullptr &&
        (checkpoint.data.empty() || checkpoint.data.size() > static_cast<size_t>(ProgressData::kMaxBlobBytes)))
      __builtin_trap();
  }
  return 0;
}
