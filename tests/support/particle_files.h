#pragma once
// The particle engine's and the effect library's game files for fixtures and the sample game: the
// particle definition file with its textures, a particle-system record, the particle effects, the
// effect library file, effect-set files and the library's effects.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace particle_files {

using archive_builder::Bytes;

// One particle kind; 16.16 values are given as floats.
struct Kind {
  std::string name;
  std::string texture;
  float rate = 0, spread = 0, lifetime = 0;
  float ranges[3][2] = {};  // base, range
  float params[6] = {};
  uint32_t flag = 0, blend = 0;
};
// `count` replaces the kind count word when given (for malformed files).
Bytes KindFileBytes(const std::vector<Kind>& kinds, int64_t count = -1);
// "smoke" (alpha blended, 30 a unit, lifetime 2) and "sparks" (additive), with their textures.
std::vector<Kind> SampleKinds();

// A particle system's record; position and angles in the system's own x, y, z order (the record stores
// them x, z, y).
struct SystemRecord {
  std::string name = "emitter";
  float position[3] = {};
  float angles[3] = {};
  float a = 0, b = 0;
  std::string kind = "smoke";
};
Bytes SystemRecordBytes(const SystemRecord& record);

struct Param {
  std::string name;
  float value = 0;
};
struct Entry {
  std::string name;
  std::string effect_file;
  float scale = 1;
  std::vector<Param> params;
};
struct SetItem {
  std::string entry;
  std::vector<Param> params;
};
struct Set {
  std::string name;
  std::vector<SetItem> items;
};
// The stored entry and item counts are twice the record counts; `stored_count` replaces the entry count
// word when given.
Bytes LibraryFileBytes(const std::vector<Entry>& entries, const std::vector<std::string>& set_files,
                       int64_t stored_count = -1);
Bytes SetFileBytes(const Set& set);

// The sample library: entries "Copy", "Downsample" (scale 0.5) and "Combine" (scale 2), sets
// "ScreenCopy" (one item) and "Bloom" (Downsample then Combine, which overrides its "Intensity").
std::vector<Entry> SampleEntries();
std::vector<Set> SampleSets();
std::string SetFileName(const Set& set);

// (file name, text) of the seven particle effects and of the library's effects.
std::vector<std::pair<std::string, std::string>> ParticleEffectFiles();
std::vector<std::pair<std::string, std::string>> LibraryEffectFiles();

// The definition file of `kinds`, their textures and the particle effects.
void AddParticleFiles(archive_builder::ArchiveBuilder& builder, int archive = 6,
                      const std::vector<Kind>& kinds = SampleKinds());
// The library file of `entries` and `sets`, the set files and the library's effects.
void AddEffectLibraryFiles(archive_builder::ArchiveBuilder& builder, int archive = 6,
                           const std::vector<Entry>& entries = SampleEntries(),
                           const std::vector<Set>& sets = SampleSets());

}  // namespace particle_files
