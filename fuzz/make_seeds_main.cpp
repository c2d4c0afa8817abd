// Writes well-formed seed inputs for each fuzz target into DIR/<target>/.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "fuzz/online_seeds.h"
#include "tests/support/archive_builder.h"
#include "tests/support/character_files.h"
#include "tests/support/level_files.h"
#include "tests/support/level_order_files.h"
#include "tests/support/object_files.h"
#include "tests/support/particle_files.h"
#include "tests/support/region_files.h"
#include "tests/support/renderer_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_movie.h"
#include "tools/tool_usage.h"

namespace {

using archive_builder::ArchiveBuilder;
using archive_builder::Bytes;

void Seed(const std::string& dir, const std::string& target, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir + "/" + target);
  archive_builder::WriteFile(dir + "/" + target + "/" + name, bytes);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

constexpr const char* kUsage =
    "usage: fuzz_make_seeds DIR\n"
    "\n"
    "Writes well-formed seed inputs for each fuzz target into DIR/<target>/.\n"
    "\n"
    "  -h, --help  show this and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (tools::AsksForHelp(argc, argv)) return tools::ShowUsage(kUsage);
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-')
      return tools::RefuseCommandLine("fuzz_make_seeds", "unknown option " + std::string(argv[i]), kUsage);
  if (argc != 2) return tools::RefuseCommandLine("fuzz_make_seeds", "", kUsage);
  const std::string dir = argv[1];
  ArchiveBuilder builder;
  builder.Add("one.txt", "first");
  builder.Add("two_b.bin", std::string(300, 'x'), archive_builder::kLzma);
  builder.Add("skip", "zz", archive_builder::kEmpty3);
  builder.Add("three.bin", "third");
  const Bytes index = builder.IndexBytes();
  Seed(dir, "fuzz_index_names", "small",
       Join({{static_cast<uint8_t>(index.size()), static_cast<uint8_t>(index.size() >> 8)}, index, builder.NamesBytes()}));
  const Bytes ordinals = {4 - 1, 0, 1, 2, 3};  // four files: ordinals 0..3
  Seed(dir, "fuzz_archive", "stored", Join({{0}, ordinals, builder.ArchiveBody(0)}));
  Seed(dir, "fuzz_archive", "lzma", Join({{1}, ordinals, archive_builder::LzmaCompress(builder.ArchiveBody(0))}));
  const Bytes text(2000, 'q');
  Seed(dir, "fuzz_lzma", "text", Join({{0xD0, 0x07, 0, 0, 0}, archive_builder::LzmaCompress(text)}));
  Seed(dir, "fuzz_text", "mixed",
       archive_builder::TextFileBytes(std::vector<Bytes>{{'a', 'b'}, Bytes(300, 'l'), {0xFF, 0xFE, 0x41, 0x00}, {}}));
  Seed(dir, "font_metrics_fuzz", "sample", renderer_files::FontMetricsBytes(renderer_files::SampleFontGlyphs()));
  Seed(dir, "particle_kinds_fuzz", "sample", particle_files::KindFileBytes(particle_files::SampleKinds()));
  Seed(dir, "particle_system_record_fuzz", "sample", particle_files::SystemRecordBytes({}));
  Seed(dir, "effect_library_fuzz", "sample",
       particle_files::LibraryFileBytes(particle_files::SampleEntries(), {"ScreenCopy.set", "Bloom.set"}));
  for (const particle_files::Set& set : particle_files::SampleSets())
    Seed(dir, "effect_set_fuzz", set.name, particle_files::SetFileBytes(set));
  // A level order over the first levels of the target's catalogue (ids 0 to 15).
  Seed(dir, "level_order_fuzz", "sample",
       level_order_files::LevelOrderBytes({{0, -1, 120, 1, 1000}, {1, -2, 90, 1, 500}, {2, 3, 60, 2, 0}, {4}}));
  // The sample world's part files, map mesh, description and hints, and a part file of every reader.
  const std::string world_files[] = {level_files::kSamplePartNames[0], level_files::kSamplePartNames[1],
                                     level_files::kSampleMapName, level_files::kSampleDescriptionName, "hints.bin"};
  for (const auto& [name, bytes] : level_files::SampleWorldFiles([](const std::string&) { return 7; })) {
    for (const std::string& wanted : world_files)
      if (name == wanted) Seed(dir, "world_files_fuzz", name, bytes);
  }
  level_files::Record hero;
  hero.name = "hero";
  hero.w = hero.h = 0x10000;
  hero.link = "door";
  Seed(dir, "world_files_fuzz", "readers.obj",
       level_files::PartFileBytes({{4, level_files::DrawableRecordBytes(hero, 3, 0x2F0, 0x10000)},
                                   {15, level_files::DrawableRecordBytes(hero, -1)},
                                   {1, level_files::RegionRecordBytes(hero, 1)},
                                   {0, level_files::RecordBytes(hero)}}));
  // Characters: the sample player (with its companion) and records of other kinds that name textures,
  // hidden frames and a command list.
  Seed(dir, "world_files_fuzz", character_files::kSampleCharacterPartName, character_files::SampleCharacterPart(3));
  CharacterRecord side;
  side.side = 2;
  side.option = 1;
  side.visibility = -1;
  side.textures[0] = 4;
  side.textures[1] = 5;
  side.hiddenFrames = "Cape,He*";
  CharacterRecord hidden;
  hidden.visibility = 0;
  hidden.commandList = 9;
  level_files::Record sider;
  sider.name = "guard";
  sider.w = sider.h = 0x10000;
  Seed(dir, "world_files_fuzz", "characters.obj",
       level_files::PartFileBytes({{6, character_files::CharacterRecordBytes(sider, 3, side)},
                                   {7, character_files::CharacterRecordBytes(sider, -1, hidden)},
                                   {10, character_files::CharacterRecordBytes(hero, 3, side)}}));
  Seed(dir, "character_record_fuzz", "side", character_files::CharacterPartBytes(side));
  // Level object part files: the sample level's objects together, and each class's record alone. The
  // files they name get ids in order of first mention.
  std::map<std::string, int32_t> ids;
  const auto objects = object_files::SampleObjects([&ids](const std::string& name) {
    return ids.emplace(name, static_cast<int32_t>(ids.size())).first->second;
  });
  Seed(dir, "world_files_fuzz", "sample_objects.obj", level_files::PartFileBytes(objects));
  for (size_t i = 0; i < objects.size(); ++i) {
    Seed(dir, "world_files_fuzz", "object_" + std::to_string(i) + "_type_" + std::to_string(objects[i].type),
         level_files::PartFileBytes({objects[i]}));
  }
  const auto decoration = object_files::DecorationObjects([&ids](const std::string& name) {
    return ids.emplace(name, static_cast<int32_t>(ids.size())).first->second;
  });
  Seed(dir, "world_files_fuzz", "decoration_objects.obj", level_files::PartFileBytes(decoration));
  // The level build's parts, joined by its target's part mark: the sample level's objects, each class's
  // record alone, and the sample world's parts with the decoration objects after them.
  {
    const Bytes mark = {'%', '%', 'P', 'A', 'R', 'T', '%', '%'};
    Seed(dir, "level_objects_fuzz", "sample_objects", level_files::PartFileBytes(objects));
    for (size_t i = 0; i < objects.size(); ++i) {
      Seed(dir, "level_objects_fuzz", "object_" + std::to_string(i) + "_type_" + std::to_string(objects[i].type),
           level_files::PartFileBytes({objects[i]}));
    }
    Bytes world_parts;
    for (const auto& [name, bytes] : level_files::SampleWorldFiles([](const std::string&) { return 7; })) {
      for (const char* part : level_files::kSamplePartNames)
        if (name == part) world_parts = Join({world_parts, bytes, mark});
    }
    Seed(dir, "level_objects_fuzz", "world_and_decoration",
         Join({world_parts, character_files::SampleCharacterPart(3), mark, level_files::PartFileBytes(decoration)}));
  }
  // A page of the level choice and loading elements: a level list with a template, a level button, the
  // locked-level hint, both progress lists and loading tips with two tips.
  {
    auto words = [](std::initializer_list<uint32_t> values) {
      Bytes out;
      for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
      return out;
    };
    auto list = [&](uint32_t type) {
      screen_files::Element e = screen_files::Leaf(type, "list");
      e.class_fields = words({0, 4});
      e.has_children = true;
      e.children = {screen_files::Leaf(0, "template")};
      return e;
    };
    screen_files::Element button = screen_files::Leaf(5, "button");
    button.class_fields = words({0});
    screen_files::Element tips = screen_files::Leaf(23, "tips");
    tips.class_fields = words({2000});
    tips.has_children = true;
    tips.children = {screen_files::Leaf(0, "all"), screen_files::Leaf(0, "0,3,7")};
    screen_files::Element page = screen_files::Leaf(0, "page");
    page.has_children = true;
    page.children = {list(7), button, screen_files::Leaf(6, "locked"), list(10), list(11), tips};
    for (const char* target : {"screen_file_fuzz", "game_elements_fuzz"})
      Seed(dir, target, "level_choice", screen_files::ElementBytes(page));
  }
  // The sample game's front-end screens.
  {
    ArchiveBuilder front(8);
    const screen_files::SampleFrontEnd sample = screen_files::AddSampleFrontEnd(front, 0, 7, 1);
    const screen_files::SamplePlayScreens play = screen_files::AddSamplePlayScreens(front, sample, 7);
    const std::pair<const char*, int> screens[] = {
        {"sample_main_menu", sample.main_menu}, {"sample_options", sample.options},
        {"sample_levels", sample.levels},       {"sample_progress", sample.progress},
        {"sample_loading", sample.loading},     {"sample_confirm_new_game", sample.confirm_new_game},
        {"sample_pause", play.pause},           {"sample_transition", play.transition},
        {"sample_level_end", play.level_end},   {"sample_results", play.results},
        {"sample_leaderboards", sample.leaderboards}, {"sample_rival_card", sample.rival_card}};
    for (const auto& [name, id] : screens) {
      for (const char* target : {"screen_file_fuzz", "screen_element_fuzz", "game_elements_fuzz"})
        Seed(dir, target, name, front.file_bytes(id));
    }
  }
  using world_files::S;
  using world_files::W;
  Seed(dir, "command_list_fuzz", "every_type",
       world_files::CommandListBytes({{0, 0, {W(3), W(100)}}, {1, -1, {S("Wave"), W(2), W(1), W(0)}},
                                      {2, 50, {W(200)}}, {3, -1, {W(7)}}, {4, -1, {W(1), S("lamp"), S("Tip")}},
                                      {5, -1, {W(0), S(""), S("")}}, {6, -1, {}}, {7, -1, {W(1)}}, {8, -1, {}},
                                      {9, -1, {W(2)}}, {10, -1, {W(12), W(3)}}, {11, -1, {W(500), W(40), S("")}},
                                      {12, -1, {W(500), W(40), S("door")}}, {13, -1, {S("guard"), S("post"), W(1)}},
                                      {14, -1, {S("gate")}}}));
  // Region files for the region table's load: the sample level's, and one light of each type (the
  // directional ones pitched, or aimed across the rooms) with a particle system, over its target's rooms.
  for (const auto& [name, bytes] : region_files::SampleLevelFiles())
    if (name == "regions.bin") Seed(dir, "region_lights_fuzz", "sample_regions", bytes);
  {
    std::vector<region_files::LightRecord> lights;
    for (uint32_t type = 1; type <= 5; ++type) {
      region_files::LightRecord light{type, 2.0f * type, 2, 0.5f, {1, 0.5f, 0.25f}, 0.5f, 3.0f * type};
      light.direction[0] = type <= 3 ? 0.5f : 12.0f;
      light.direction[1] = 1.5f;
      lights.push_back(light);
    }
    particle_files::SystemRecord system;
    Seed(dir, "region_lights_fuzz", "every_light_type", region_files::RegionFileBytes({}, {system}, lights));
  }
  // The binding file as the level construction reads it: a code given nine times, and a second entry.
  Seed(dir, "input_binding_fuzz", "nine_times",
       region_files::BindingFileBytes({{3, {7, 7, 7, 7, 7, 7, 7, 7, 7}}, {4, {4, 64}}}));
  Seed(dir, "pool_files_fuzz", "effects",
       world_files::EffectPoolBytes({world_files::EffectSlot{}, world_files::EffectSlot{{}, 500, 0x18000, 1000}}));
  Seed(dir, "pool_files_fuzz", "flashes", world_files::FlashPoolBytes({world_files::FlashSlot{}, world_files::FlashSlot{{}, 100, 200, 300}}));
  // The online store's database as the store writes it (small pages, so that the inputs stay small), and
  // one whose tables have the store's names but other column types.
  {
    const std::string folder = dir + "/online_store_fuzz";
    std::filesystem::create_directories(folder);
    if (!online_seeds::WriteStore(folder + "/store", "") ||
        !online_seeds::WriteStore(folder + "/other_shape",
                                  "CREATE TABLE stats (view INTEGER, xuid INTEGER, name TEXT, rating REAL, seq REAL,"
                                  " PRIMARY KEY (view, xuid));"
                                  "CREATE TABLE stat_columns (view INTEGER, xuid INTEGER, column_id INTEGER,"
                                  " type INTEGER, value REAL, PRIMARY KEY (view, xuid, column_id));"))
      return 1;
  }
  // The sample logo movie, whole and cut after its first pictures.
  std::filesystem::create_directories(dir + "/movie_fuzz");
  const std::string movie = dir + "/movie_fuzz/sample.wmv";
  if (!sample_movie::WriteSampleMovieReporting(movie)) return 1;
  Bytes movie_bytes(std::filesystem::file_size(movie));
  if (std::FILE* in = std::fopen(movie.c_str(), "rb")) {
    movie_bytes.resize(std::fread(movie_bytes.data(), 1, movie_bytes.size(), in));
    std::fclose(in);
  }
  if (movie_bytes.size() > 12000) movie_bytes.resize(12000);
  Seed(dir, "movie_fuzz", "first_pictures.wmv", movie_bytes);
  return 0;
}
