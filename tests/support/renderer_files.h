#pragma once
// The renderer's game files for fixtures and the sample game: the renderer configuration file and the
// six effect files with the include they share.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace renderer_files {

// One configuration entry; the 16.16 words are given as floats.
struct ConfigEntry {
  uint32_t width = 1280, height = 720, interlaced = 0, widescreen = 1, hi_def = 1;
  float aspect = 16.0f / 9.0f;
  uint32_t bars_enabled = 0;
  float horizontal_fraction = 1.0f, vertical_fraction = 1.0f;
  float reserved[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float gamma[3] = {0.0f, 0.0f, 0.0f};
};

uint32_t ToFixed(float value);
archive_builder::Bytes ConfigBytes(const std::vector<ConfigEntry>& entries);

// (file name, text) of the effect files and their shared include.
std::vector<std::pair<std::string, std::string>> EffectFiles();

// Adds the configuration file with `entries` and the effect files to `archive`.
void AddRendererFiles(archive_builder::ArchiveBuilder& builder, const std::vector<ConfigEntry>& entries,
                      int archive = 6);

}  // namespace renderer_files
