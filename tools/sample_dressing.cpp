/*
 * Swaps the look of files already in the builder and adds the textures and effects that look
 * needs. The files to be replaced must therefore have been added first. Level descriptions are not
 * rebuilt: their bytes are copied out, the light is patched in place and the result is put back.
 * The texture list is the one source for both the files added and the names to preload, so the two
 * agree.
 */
#include "tools/sample_dressing.h"

#include <stdexcept>

#include "game/framework/guest_data.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/scene_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_actor.h"
#include "tools/sample_objects.h"
#include "tools/sample_scenery.h"
#include "tools/sample_textures.h"

namespace sample_dressing {

namespace {

archive_builder::Bytes Text(const std::string& text) { return archive_builder::Bytes(text.begin(), text.end()); }

// Writes the low byte first, so 0x11223344 becomes 44 33 22 11. The checked access throws if the
// word would run past the end.
void PutWordAt(archive_builder::Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t WordAt(const archive_builder::Bytes& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in.at(at + static_cast<size_t>(i))) << (8 * i);
  return v;
}

}  // namespace

// Only the scene effects take the archive number; the replacements are found by name alone.
void DressCharacters(archive_builder::ArchiveBuilder& builder, int archive) {
  builder.Replace("actor.x", Text(sample_actor::ActorText()));
  builder.Replace("actor.dds", sample_actor::PlayerTexture());
  builder.Replace(character_files::kOpponentTextureName, sample_actor::OpponentTexture());
  builder.Replace(character_files::kGuardTextureName, sample_actor::GuardTexture());
  // The strikes' trails, the player's pale blue and the opponent's red, and the effect that draws them (with
  // the reflective level mesh's).
  const int32_t player_trail[4] = {170, 210, 255, 220};
  const int32_t opponent_trail[4] = {255, 60, 40, 220};
  builder.Replace(guest_data::kStrikeTrailFileNames[0], scene_files::TrailSettingsBytes(6, player_trail, 2 << 16));
  builder.Replace(guest_data::kStrikeTrailFileNames[1], scene_files::TrailSettingsBytes(6, opponent_trail, 2 << 16));
  scene_files::AddSceneEffects(builder, archive);
}

void DressScenery(archive_builder::ArchiveBuilder& builder, int archive) {
  builder.Replace("level.x", Text(sample_scenery::LevelText()));
  builder.Replace("regions.bin", sample_scenery::RegionFile());
  sample_objects::DressObjects(builder);
  for (const auto& [name, bytes] : sample_textures::Textures())
    builder.Add(name, bytes, archive_builder::kStored, archive);
  // Both levels get the same light. The part list before it varies in length, so SetAmbient has to
  // find its place in each description.
  for (const char* level : {level_files::kSampleDescriptionName, world_files::kSampleRunDescriptionName}) {
    archive_builder::Bytes description = builder.file_bytes(builder.FindFile(level));
    SetAmbient(description, sample_scenery::kAmbient, sample_scenery::kAmbientIntensity);
    builder.Replace(level, description);
  }
}

std::vector<std::string> PreloadedFiles() {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : sample_textures::Textures()) names.push_back(name);
  return names;
}

void SetAmbient(archive_builder::Bytes& description, const int (&colour)[3], int intensity) {
  // The header word, the geometry, region and map ids and the part count, then the parts' ids.
  const size_t parts = WordAt(description, 16);
  // Five words of four bytes come before the part ids: with 4 parts the colour starts at byte 36
  // and the intensity lies at byte 48.
  const size_t at = 20 + 4 * parts;
  // Checking for all four words before the first write means a short description is refused whole,
  // not left half changed. One too short to hold the part count already throws in WordAt.
  if (at + 16 > description.size()) throw std::logic_error("a level description cut short before its light colour");
  for (int i = 0; i < 3; ++i) PutWordAt(description, at + 4 * static_cast<size_t>(i), static_cast<uint32_t>(colour[i]));
  PutWordAt(description, at + 12, static_cast<uint32_t>(intensity));
}

}  // namespace sample_dressing
