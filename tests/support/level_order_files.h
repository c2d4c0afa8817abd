#pragma once
// The front end's level-order file: a first word, then 23 rows of level id, alternate id (-1 none, -2 none
// and skipped after the time limit), word B, ranking word and word D.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"

namespace level_order_files {

using archive_builder::Bytes;

struct Row {
  int32_t level = -1;
  int32_t alternate = -1;
  uint32_t wordB = 0;
  int32_t ranking = 0;
  uint32_t wordD = 0;
};

// Rows past those given are empty (level -1).
Bytes LevelOrderBytes(const std::vector<Row>& rows);

// The sample game's order over its two levels, each on its own row: row 0 the sample run, row 1 the sample
// world (both ranked and timed); rows 2 to 22 empty. Both descriptions must be in the builder.
void AddSampleLevelOrder(archive_builder::ArchiveBuilder& builder, int archive);
// The preload list of the level at `level` among the level descriptions: the files of these names, which
// must be in the builder already.
void AddPreloadList(archive_builder::ArchiveBuilder& builder, int archive, int level,
                    const std::vector<std::string>& names);
// The files each sample level's preload list names, in the descriptions' order.
std::vector<std::vector<std::string>> SamplePreloadNames(const archive_builder::ArchiveBuilder& builder, bool objects);
// Each sample level's preload list (by its place among the level descriptions): the level's geometry with its
// textures, its map mesh and the models its objects and characters use with their textures, and `extra`.
// `objects` as world_files::AddSampleRun was given; the files listed must be in the builder already.
void AddSamplePreloadLists(archive_builder::ArchiveBuilder& builder, int archive, bool objects,
                           const std::vector<std::string>& extra = {});

}  // namespace level_order_files
