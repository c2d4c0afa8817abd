/*
 * Reads a table that gives button codes their command numbers, and turns held buttons into command
 * bits. Read fills the slots from a file; EntityRoot::LatchCommands later calls Apply, which sets
 * the commands of held codes whose enabled flag is not 0. ResetEnabled blocks some codes, and they
 * stay blocked until a call of ReenableReleasedCodes finds them up.
 */
#include "game/data/input_binding.h"

#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_event_set.h"

InputBinding::InputBinding(InputEventSet* input_set) : input(input_set) {
  // Marks all slots as free. Read does not repeat this, so a second file adds to the bindings of
  // the first.
  std::memset(bindings, kBindingUnused, sizeof bindings);
  ResetEnabled();
}

bool InputBinding::Load(int file_id) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  return Read(stream);
}

bool InputBinding::Read(MemoryStream& stream) {
  const char* file = stream.source_name();
  auto remaining = [&stream] { return static_cast<uint32_t>(stream.size() - stream.Tell()); };
  if (remaining() < 4) {
    QuitOnDataFault(file, "the binding file has no entry count");
    return false;
  }
  // Both counts are signed: none or fewer means nothing follows.
  const int32_t entries = static_cast<int32_t>(ReadU32(stream));
  // Each entry is at least its command and code count.
  if (entries > 0 && static_cast<uint32_t>(entries) > remaining() / 8) {
    QuitOnDataFault(file, "%d binding entries do not fit in the file", entries);
    return false;
  }
  for (int32_t e = 0; e < entries; ++e) {
    // The check before the loop allows for entries without codes. With 20 bytes left, two entries
    // pass it (20 / 8 = 2), but a first entry with three codes uses all 20 and the second fails
    // here.
    if (remaining() < 8) {
      QuitOnDataFault(file, "binding entry %d lies past the end of the file", e);
      return false;
    }
    const uint32_t command = ReadU32(stream);
    const int32_t codes = static_cast<int32_t>(ReadU32(stream));
    if (codes > 0 && static_cast<uint32_t>(codes) > remaining() / 4) {
      QuitOnDataFault(file, "binding entry %d names %d codes the file cannot hold", e, codes);
      return false;
    }
    // A slot holds a byte: a command without a bit of the command word would be stored as another one.
    const bool bound = command < kBindingCommandCount;
    if (!bound) DataLog("\"%s\": binding entry %d names command %u, which has no command bit; it is skipped", file, e, command);
    for (int32_t i = 0; i < codes; ++i) {
      // Read even for a skipped command, so that the stream ends up at the next entry.
      const uint32_t code = ReadU32(stream);
      if (code >= kBindingCodeCount) {
        QuitOnDataFault(file, "binding entry %d names button code %u (the codes are 0 to 127)", e, code);
        return false;
      }
      if (!bound) continue;
      // A code with eight commands takes no more.
      for (uint8_t& slot : bindings[code]) {
        // Slots fill from the front. A command repeated for the same code takes another slot and
        // merely sets the same bit again.
        if (slot == kBindingUnused) {
          slot = static_cast<uint8_t>(command);
          break;
        }
      }
    }
  }
  return true;
}

void InputBinding::Apply(EntityRoot& target) {
  for (int c = 0; c < kBindingCodeCount; ++c) {
    if (enabled[c] == 0) continue;
    for (uint8_t command : bindings[c]) {
      if (command != kBindingUnused && input->IsHeld(c)) target.SetCommand(command);
    }
  }
}

void InputBinding::ResetEnabled() {
  std::memset(enabled, 1, sizeof enabled);
  for (int code : guest_data::kBindingBlockedCodes) enabled[code] = 0;
}

void InputBinding::ReenableReleasedCodes() {
  for (int c = 0; c < kBindingCodeCount; ++c) {
    if (enabled[c] == 0 && !input->IsHeld(c)) enabled[c] = 1;
  }
}
