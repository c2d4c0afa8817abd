#pragma once
// The two pool files the world loads when a level is built: the effect file (a particle system record and
// three words per slot) and the flash-light file (a light record and three words per slot). Read first
// into plain entries, checked against what the file holds, so that the world builds its slots only from
// a whole file.

#include <cstdint>
#include <vector>

class MemoryStream;

struct EffectPoolEntry {
  int32_t recordOffset;      // where the slot's particle system record starts
  uint32_t defaultDuration;  // ms
  uint32_t radius;           // unsigned 16.16
  uint32_t period;           // ms
};

struct FlashPoolEntry {
  int32_t recordOffset;  // where the slot's light record starts
  uint32_t attack;       // ms
  uint32_t hold;         // ms
  uint32_t release;      // ms
};

// The entries of the whole file, the stream left after them. False after a data fault naming the
// stream's file (no count, a count the file cannot hold, a record or its words past the end); the
// entries read until then stay.
bool ReadEffectPoolFile(MemoryStream& stream, std::vector<EffectPoolEntry>* entries);
bool ReadFlashPoolFile(MemoryStream& stream, std::vector<FlashPoolEntry>* entries);
