/*
 * Reads one character record from a level stream, field by field in file order, and stops at the
 * first field that fails. The fields go straight into the caller's record, so after a false return
 * it may be partly filled.
 */
#include "game/character/character_record.h"

#include <iterator>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"

namespace {

bool ReadSigned(MemoryStream& stream, int32_t* out) {
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  *out = static_cast<int32_t>(word);
  return true;
}

}  // namespace

bool ReadCharacterRecord(MemoryStream& stream, CharacterRecord* record) {
  // Taken before the first read, so that the fault messages name where the record starts.
  const int at = stream.Tell();
  if (!record_reader::ReadWord(stream, &record->facing) || !ReadSigned(stream, &record->health) ||
      !ReadSigned(stream, &record->side)) {
    return false;
  }
  constexpr int32_t kSides = static_cast<int32_t>(std::size(guest_data::kSideHealthTable));
  // Side values are one above their index, so a value equal to the table size is still valid.
  if (record->side > kSides && record->health >= 0) {
    QuitOnDataFault(stream.source_name(), "the character record at offset %d has side value %d; the side-health table holds %d",
                    at, record->side, kSides);
    return false;
  }
  if (!record_reader::ReadWord(stream, &record->option) || !ReadSigned(stream, &record->visibility) ||
      !ReadSigned(stream, &record->commandList)) {
    return false;
  }
  for (int32_t& id : record->textures) {
    if (!ReadSigned(stream, &id)) return false;
  }
  // One byte gives the length, so the list holds at most 255 bytes.
  const uint8_t* length = stream.ReadInPlace(1);
  const uint8_t* list = length != nullptr ? stream.ReadInPlace(*length) : nullptr;
  if (list == nullptr) {
    QuitOnDataFault(stream.source_name(), "the character record at offset %d ends inside its list of hidden frames", at);
    return false;
  }
  // Copied with its explicit length, because the bytes still belong to the stream and no
  // terminator is relied on.
  record->hiddenFrames.assign(reinterpret_cast<const char*>(list), *length);
  return record_reader::ReadWord(stream, &record->attachment) && record_reader::ReadWord(stream, &record->valueA) &&
         record_reader::ReadWord(stream, &record->valueB);
}
