#pragma once
// The effect library's files as records: the library file (effect entries and the names of the effect-set
// files) and one effect-set file. Both are game data: a malformed file is a data fault naming it.

#include <cstdint>
#include <string>
#include <vector>

class MemoryStream;

inline constexpr int32_t kEffectSetCapacity = 20;

struct EffectParamRecord {
  std::string name;
  float value = 0;
};

struct EffectEntryRecord {
  std::string name;
  std::string effectFile;
  float scale = 0;
  std::vector<EffectParamRecord> params;
};

struct EffectLibraryFile {
  std::vector<EffectEntryRecord> entries;
  std::vector<std::string> setFiles;
};

struct EffectSetItemRecord {
  std::string entryName;
  std::vector<EffectParamRecord> params;
};

struct EffectSetRecord {
  std::string name;
  std::vector<EffectSetItemRecord> items;
};

// Each returns false after a data fault (reported with the stream's file name); what was read before the
// fault is kept in `out`.
bool ReadEffectEntryRecord(MemoryStream& stream, EffectEntryRecord* out);
bool ReadEffectLibraryFile(MemoryStream& stream, EffectLibraryFile* out);
bool ReadEffectSetFile(MemoryStream& stream, EffectSetRecord* out);
