// The player's binding file: entries of a command and its button codes.
#include <cstddef>
#include <cstdint>

#include "game/data/input_binding.h"
#include "game/data/memory_stream.h"
#include "game/framework/input_event_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  InputEventSet events;
  InputBinding binding(&events);
  binding.Read(stream);
  for (int c = 0; c < kBindingCodeCount; ++c) events.Press(c);
  events.BeginStep();
  EntityRoot target(&binding);
  target.LatchCommands();
  return 0;
}
