#include "tests/support/level_order_files.h"

#include <cstdio>

#include "game/framework/guest_data.h"
#include "tests/support/level_files.h"
#include "tests/support/world_files.h"

namespace level_order_files {

namespace {

constexpr int kRows = 23;

void PutU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes LevelOrderBytes(const std::vector<Row>& rows) {
  Bytes out;
  PutU32(out, 0);
  for (int r = 0; r < kRows; ++r) {
    const Row row = r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : rows.empty() ? Row{} : rows.back();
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
  std::vector<Row> rows{{run, -1, 120, 1, 1000}, {world, -2, 90, 1, 500}, {world, -1, 90, 1, 500}};
  builder.Add(guest_data::kLevelOrderFileName, LevelOrderBytes(rows), archive_builder::kStored, archive);
}

void AddEmptySamplePreloadLists(archive_builder::ArchiveBuilder& builder, int archive) {
  for (int level = 0; level < 2; ++level) {
    char name[32];
    std::snprintf(name, sizeof name, guest_data::kPreloadListPattern, level);
    builder.Add(name, archive_builder::Bytes{0, 0, 0, 0}, archive_builder::kStored, archive);
  }
}

}  // namespace level_order_files
