/*
 * Writes the level-order file and the per-level preload lists of the sample game into an archive.
 * Both refer to files by id, which is looked up by name in the builder, so the levels, models and
 * textures have to be added first. The preload lists also depend on which of the two level
 * descriptions was added first, because a list's file name carries the level's number.
 */
#include "tests/support/level_order_files.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "game/framework/guest_data.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/object_files.h"
#include "tests/support/region_files.h"
#include "tests/support/world_files.h"

namespace level_order_files {

namespace {

constexpr int kRows = 23;

void PutU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// The file has a fixed size: one word, then 23 rows of five words, 464 bytes. Missing rows are
// filled from a default Row, whose two ids are written as FF FF FF FF; rows past the 23rd are
// dropped.
Bytes LevelOrderBytes(const std::vector<Row>& rows) {
  Bytes out;
  PutU32(out, 0);
  for (int r = 0; r < kRows; ++r) {
    const Row row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : Row{};
    PutU32(out, static_cast<uint32_t>(row.level));
    PutU32(out, static_cast<uint32_t>(row.alternate));
    PutU32(out, row.wordB);
    PutU32(out, static_cast<uint32_t>(row.ranking));
    PutU32(out, row.wordD);
  }
  return out;
}

void AddSampleLevelOrder(archive_builder::ArchiveBuilder& builder, int archive) {
  const int32_t run = builder.FindFile(world_files::kSampleRunDescriptionName);
  const int32_t world = builder.FindFile(level_files::kSampleDescriptionName);
  // Each row reads level, alternate, wordB, ranking, wordD: the run has no alternate, then 120,
  // ranking 1 and 1000.
  std::vector<Row> rows{{run, -1, 120, 1, 1000}, {world, -1, 90, 1, 500}};
  builder.Add(guest_data::kLevelOrderFileName, LevelOrderBytes(rows), archive_builder::kStored, archive);
}

void AddPreloadList(archive_builder::ArchiveBuilder& builder, int archive, int level,
                    const std::vector<std::string>& names) {
  Bytes list;
  PutU32(list, static_cast<uint32_t>(names.size()));
  for (const std::string& name : names) {
    const int32_t id = builder.FindFile(name);
    // A negative id would otherwise be cast and stored as a huge unsigned one. The throw comes
    // before the list is added, so the builder gets no partial list.
    if (id < 0) throw std::logic_error("the preload list names \"" + name + "\", which is not added yet");
    PutU32(list, static_cast<uint32_t>(id));
  }
  char file[32];
  // The level number makes the name. snprintf cuts it at 31 characters, so the pattern has to stay
  // within that.
  std::snprintf(file, sizeof file, guest_data::kPreloadListPattern, level);
  builder.Add(file, list, archive_builder::kStored, archive);
}

std::vector<std::vector<std::string>> SamplePreloadNames(const archive_builder::ArchiveBuilder& builder, bool objects) {
  std::vector<std::string> world = {region_files::kLevelGeometryName, "level_stone.dds", "level_glass.dds",
                                    level_files::kSampleMapName};
  if (objects)
    world.insert(world.end(), {object_files::kSlabModelName, object_files::kBlockModelName,
                               object_files::kTrapModelName, object_files::kShotModelName,
                               guest_data::kReflectionGateModelName, object_files::kPickupModelName, "object_a.dds",
                               "object_b.dds"});
  // The run starts from the world's whole list, its objects' models included, and adds the
  // characters' files.
  std::vector<std::string> run = world;
  if (objects)
    run.insert(run.end(), {character_files::kActorModelName, "actor.dds", character_files::kOpponentTextureName,
                           character_files::kGuardTextureName});
  else
    run.insert(run.end(), {character_files::kRunnerModelName, "runner.dds"});
  const int32_t world_id = builder.FindFile(level_files::kSampleDescriptionName);
  const int32_t run_id = builder.FindFile(world_files::kSampleRunDescriptionName);
  // Without both ids the order of the two lists could not be decided.
  if (world_id < 0 || run_id < 0) throw std::logic_error("the sample levels' descriptions are not added yet");
  // The front end numbers the levels in the descriptions' order in the archives.
  if (run_id < world_id) return {run, world};
  return {world, run};
}

// A list's index in the result is its level number. The names in `extra` go at the end of both
// lists and must be in the builder too, or AddPreloadList throws.
void AddSamplePreloadLists(archive_builder::ArchiveBuilder& builder, int archive, bool objects,
                           const std::vector<std::string>& extra) {
  std::vector<std::vector<std::string>> lists = SamplePreloadNames(builder, objects);
  for (size_t level = 0; level < lists.size(); ++level) {
    lists[level].insert(lists[level].end(), extra.begin(), extra.end());
    AddPreloadList(builder, archive, static_cast<int>(level), lists[level]);
  }
}

}  // namespace level_order_files
