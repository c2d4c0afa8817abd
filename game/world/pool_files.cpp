/*
 * Walks a pool file and lists, for each slot, the offset where its record starts and the three
 * words that follow the record. Both readers empty the list, check the slot count, then move past
 * each record to reach its words; the record contents are not kept. When a reader returns false,
 * the list may still hold the slots before the fault.
 */
#include "game/world/pool_files.h"

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/data/region_file.h"
#include "game/render/effects/record_reader.h"
#include "game/render/particles/particle_system_record.h"

namespace {

// A particle system record is at least its two empty names and eight values.
constexpr int64_t kShortestEffectSlot = 1 + 32 + 1 + 12;
constexpr int64_t kSlotWordsBytes = 12;

int64_t Remaining(MemoryStream& s) { return int64_t{s.size()} - s.Tell(); }

bool ReadCount(MemoryStream& s, int64_t shortest, const char* what, uint32_t* count) {
  if (!record_reader::ReadWord(s, count)) return false;
  // This comes before the callers reserve memory for count entries, so a count that fails the
  // check never sizes the list.
  return record_reader::CheckCount(s, *count, shortest, what);
}

bool ReadSlotWords(MemoryStream& s, uint32_t slot, uint32_t words[3]) {
  // One test covers all three reads below, which are not checked one by one.
  if (Remaining(s) < kSlotWordsBytes) {
    QuitOnDataFault(s.source_name(), "slot %u ends before its three words", slot);
    return false;
  }
  for (int i = 0; i < 3; ++i) words[i] = ReadU32(s);
  return true;
}

}  // namespace

bool ReadEffectPoolFile(MemoryStream& s, std::vector<EffectPoolEntry>* entries) {
  entries->clear();
  uint32_t count = 0;
  if (!ReadCount(s, kShortestEffectSlot, "effect slots", &count)) return false;
  entries->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t offset = s.Tell();
    // Parsed only to get past it, since its length depends on its contents.
    ParticleSystemRecord record;
    uint32_t words[3];
    if (!ReadParticleSystemRecord(s, &record) || !ReadSlotWords(s, i, words)) return false;
    entries->push_back({offset, words[0], words[1], words[2]});
  }
  return true;
}

bool ReadFlashPoolFile(MemoryStream& s, std::vector<FlashPoolEntry>* entries) {
  entries->clear();
  uint32_t count = 0;
  if (!ReadCount(s, RegionLightRecordSize(0) + kSlotWordsBytes, "flash-light slots", &count)) return false;
  entries->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t offset = s.Tell();
    uint32_t type = 0;
    if (!record_reader::ReadWord(s, &type)) return false;
    // The type word is already read, so its 4 bytes come off the record's size before the rest is
    // skipped.
    const int64_t rest = int64_t{RegionLightRecordSize(type)} - 4;
    if (Remaining(s) < rest) {
      QuitOnDataFault(s.source_name(), "the light record of flash-light slot %u runs past the end", i);
      return false;
    }
    s.Seek(static_cast<int>(rest), kSeekCurrent);
    uint32_t words[3];
    if (!ReadSlotWords(s, i, words)) return false;
    entries->push_back({offset, words[0], words[1], words[2]});
  }
  return true;
}
