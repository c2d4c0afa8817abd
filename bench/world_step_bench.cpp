// The world's fixed step, headless, as the level runner drives it: one step of the sample game's run level,
// one of a generated full level (512 entities: the construction's own, 12 characters standing in pairs
// to engage, and the rest copies of every level object), and the full level's construction.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/character/character.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "tests/support/archive_builder.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/object_files.h"
#include "tests/support/renderer_files.h"
#include "tests/support/sound_files.h"
#include "tests/support/world_files.h"
#include "tools/run_level.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int kSampleRunLevel = 1;  // sample.lvl, sample_run.lvl, full.lvl in file order
constexpr int kFullLevel = 2;
constexpr int kFullEntities = 512;
constexpr int kCharacterPairs = 6;
// The construction adds the two named triggers to the files' objects.
constexpr int kAddedByConstruction = 2;

// The generated level's characters, "c0" to "c11".
std::string CharacterName(int i) {
  std::string name = "c";  // appended: g++ 12 warns falsely on a literal put before a string
  name += std::to_string(i);
  return name;
}

// The full level's part files and description, over the sample run's files.
void AddFullLevel(archive_builder::ArchiveBuilder& builder, const std::map<std::string, int32_t>& ids) {
  const auto id_of = [&ids](const std::string& name) { return ids.at(name); };
  std::vector<level_files::Object> characters;
  for (int pair = 0; pair < kCharacterPairs; ++pair) {
    // Three pairs on each room's floor, a unit apart, facing each other: one of the player's side, one
    // that the AI table's first row drives.
    const int32_t x = (pair < 3 ? kUnit / 2 + pair * 3 * kUnit / 2 : 8 * kUnit + (pair - 3) * 5 * kUnit / 2);
    for (int member = 0; member < 2; ++member) {
      CharacterRecord record;
      record.facing = member == 0 ? 1 : 0;
      record.health = 3;
      record.side = member == 0 ? -1 : 1;
      record.option = 1;
      record.visibility = 1;
      record.attachment = 0xFFFFFFFF;
      const std::string name = CharacterName(pair * 2 + member);
      characters.push_back({static_cast<uint32_t>(pair == 0 && member == 0 ? 4 : 3),
                            character_files::CharacterRecordBytes(
                                {name, x + member * kUnit, 0, 0, kUnit, 2 * kUnit, kUnit, ""}, ids.at(character_files::kActorModelName),
                                record)});
    }
  }
  const int32_t characters_id = builder.Add("full_characters.obj", level_files::PartFileBytes(characters),
                                            archive_builder::kStored, 7);
  const std::vector<level_files::Object> one_of_each = object_files::SampleObjects(id_of, true);
  std::vector<level_files::Object> objects;
  const int room = kFullEntities - kAddedByConstruction - 2 - static_cast<int>(characters.size());
  while (static_cast<int>(objects.size()) < room)
    objects.push_back(one_of_each[objects.size() % one_of_each.size()]);
  const int32_t objects_id =
      builder.Add("full_objects.obj", level_files::PartFileBytes(objects), archive_builder::kStored, 7);
  level_files::Description d;
  d.geometry = ids.at(region_files::kLevelGeometryName);
  d.region = ids.at("regions.bin");
  d.map = ids.at(level_files::kSampleMapName);
  d.parts = {ids.at(world_files::kSampleRunRegionPartName), characters_id, objects_id};
  builder.Add("full.lvl", level_files::DescriptionBytes(d), archive_builder::kStored, 7);
}

// The game folder, written once for the process and removed at its end (the path is never destroyed, so
// the removal at exit can still read it).
const std::string& Folder() {
  static const std::string& folder = *new std::string([] {
    std::string leaf = "orvandel-world-bench-";
    leaf += std::to_string(getpid());
    const std::string path = (std::filesystem::temp_directory_path() / leaf).string();
    archive_builder::ArchiveBuilder builder(9);
    builder.Add("texts.txt", archive_builder::TextFileBytes(std::vector<std::string>{"text"}));
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    AddFullLevel(builder, world_files::AddSampleRun(builder, 7, true));
    sound_files::AddSoundFiles(builder, sound_files::SampleSoundSet(), 7);
    builder.Write(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return path;
  }());
  return folder;
}

int32_t EngagedCharacters(const World& world) {
  int32_t engaged = 0;
  for (int32_t i = 0; i < world.level->entityCount; ++i) {
    const auto* c = dynamic_cast<const Character*>(world.level->entities[i]);
    if (c != nullptr && c->opponent != nullptr) ++engaged;
  }
  return engaged;
}

// The generated level's pairs: each of a pair engages the other (an engagement names one side's opponent).
void EngagePairs(World& world) {
  for (int i = 0; i < 2 * kCharacterPairs; i += 2) {
    auto* first = dynamic_cast<Character*>(world.FindEntityByName(CharacterName(i).c_str()));
    auto* second = dynamic_cast<Character*>(world.FindEntityByName(CharacterName(i + 1).c_str()));
    if (first == nullptr || second == nullptr) continue;
    second->EngageOpponent(first);
    first->EngageOpponent(second);
  }
}

// One world step of the level, after `warm_up` steps (the engagements start, the camera settles).
void StepLevel(benchmark::State& state, int level, int warm_up) {
  RunLevel run;
  if (!run.Start(Folder()) || !run.Build(level, 1)) {
    state.SkipWithError(run.error().c_str());
    return;
  }
  if (level == kFullLevel) EngagePairs(*run.world());
  for (int i = 0; i < warm_up; ++i) run.StepWorld();
  for (auto _ : state) run.StepWorld();
  state.counters["entities"] = run.world()->level->entityCount;
  state.counters["engaged"] = EngagedCharacters(*run.world());
  if (run.Faulted()) state.SkipWithError(run.error().c_str());
}

void BM_SampleLevelStep(benchmark::State& state) { StepLevel(state, kSampleRunLevel, 60); }
BENCHMARK(BM_SampleLevelStep)->Unit(benchmark::kMicrosecond);

void BM_FullLevelStep(benchmark::State& state) { StepLevel(state, kFullLevel, 60); }
BENCHMARK(BM_FullLevelStep)->Unit(benchmark::kMicrosecond);

// The full level built whole, from its description to the finishing step.
void BM_FullLevelConstruction(benchmark::State& state) {
  RunLevel run;
  if (!run.Start(Folder())) {
    state.SkipWithError(run.error().c_str());
    return;
  }
  for (auto _ : state) {
    if (!run.Build(kFullLevel, 1)) {
      state.SkipWithError(run.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_FullLevelConstruction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
