/*
 * Writes the level order and the keep's preload list through an archive builder. Order rows hold
 * file ids looked up by name, so the descriptions must already be in the builder when the order is
 * made; the preload list is tied to its level by position instead.
 */
#include "tools/sample_levels.h"

#include <stdexcept>

#include "game/framework/guest_data.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/level_order_files.h"
#include "tests/support/object_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_keep.h"

namespace sample_levels {

namespace {

constexpr int kRows = 23;
// Counted from zero, and not the keep's place in the order, where it has the second row.
constexpr int kKeepLevel = 2;  // among the descriptions, in file order

// A negative id means the name was not found. Throwing here stops a call made too early from
// writing that id into a row.
int32_t Find(const archive_builder::ArchiveBuilder& builder, const char* name) {
  const int32_t id = builder.FindFile(name);
  if (id < 0) throw std::logic_error(std::string("the level order names \"") + name + "\", which is not added yet");
  return id;
}

}  // namespace

void AddLevelOrder(archive_builder::ArchiveBuilder& builder, int archive) {
  // Each level on a row of its own, timed and ranked; a level opens once the one before it is played.
  std::vector<level_order_files::Row> rows = {
      {Find(builder, world_files::kSampleRunDescriptionName), -1, 120, 1, 1000},
      {Find(builder, sample_keep::kDescriptionName), -1, 150, 1, 1000},
      {Find(builder, level_files::kSampleDescriptionName), -1, 90, 1, 500},
  };
  // Three rows are filled above, so this appends 20 blank ones.
  rows.resize(kRows, level_order_files::Row{});  // the rest name no level
  builder.Add(guest_data::kLevelOrderFileName, level_order_files::LevelOrderBytes(rows), archive_builder::kStored,
              archive);
}

void AddKeepPreloadList(archive_builder::ArchiveBuilder& builder, int archive, const std::vector<std::string>& extra) {
  std::vector<std::string> names = {sample_keep::kGeometryName, sample_keep::kMapName, character_files::kActorModelName,
                                    "actor.dds", "object_a.dds", "object_b.dds"};
  // Names are joined as they come; a name in `extra` that is already listed stays twice.
  for (const object_files::ModelSpec& m : object_files::ObjectModels()) names.push_back(m.name);
  names.insert(names.end(), extra.begin(), extra.end());
  level_order_files::AddPreloadList(builder, archive, kKeepLevel, names);
}

}  // namespace sample_levels
