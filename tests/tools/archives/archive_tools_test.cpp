/*
 * Runs the sample-game maker and the archive packer as separate programs and checks what they
 * write by loading it with the game's own code. The tests write below the fixture's root folder,
 * then read the result through the archive manager, a whole Application or plain file reads.
 * Together they cover lookup by name, engine start-up, repeatable output and the packer's handling
 * of folders and bad input. Most end by checking that no data fault was counted, which catches
 * problems that the loads themselves do not show.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/services/sound_manager.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/game/data/game_folder.h"

namespace {

using data_test::GameFolderTest;
namespace fs = std::filesystem;

// Discards the program's output and gives the raw result of std::system. The tests only compare it
// with 0, which means the program ran and succeeded.
int RunProgram(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class ArchiveToolsTest : public GameFolderTest {};

TEST_F(ArchiveToolsTest, SampleGameLoadsAndEveryFileReadsByName) {
  ASSERT_EQ(RunProgram(std::string(MAKE_SAMPLE_GAME_PROGRAM) + " " + data_test::Root()), 0);
  for (const char* required : {"default.xex", "info.bar", "logo_veltrass.wmv", "data000.bar", "data008.bar"}) {
    EXPECT_TRUE(fs::is_regular_file(data_test::Root() + "/" + required)) << required;
  }
  ArchiveManager& manager = LoadWritten();
  manager.OpenArchive(6);
  // Without this an empty game would pass, since the loop below would check nothing.
  ASSERT_GT(manager.GetFileCount(), 0u);
  for (uint32_t id = 0; id < manager.GetFileCount(); ++id) {
    const char* name = manager.GetFileName(static_cast<int>(id));
    // Also shows that names are unique: a lookup gives one id, so the second of two files with the
    // same name would fail.
    EXPECT_EQ(manager.FindFile(name), static_cast<int>(id)) << name;
    MemoryStream stream;
    manager.ReadFile(stream, static_cast<int>(id));
    EXPECT_TRUE(stream.IsOpen()) << name;
  }
  StringTable table;
  table.Load(0, manager);
  EXPECT_STREQ(GetString(0x0002), "Quit");
  EXPECT_STREQ(GetString(0x0101), "Do not switch off the console.");
  // Loading again replaces the first language's texts, so the same kind of lookup now gives the
  // second's. The accented letter also checks the conversion to UTF-16.
  table.Load(1, manager);
  char16_t wide[16];
  TextToWide(wide, 16, GetString(0x0000));
  EXPECT_EQ(std::u16string(wide), u"D\u00e9marrer");
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

TEST_F(ArchiveToolsTest, EngineStartsOnTheSampleGame) {
  ASSERT_EQ(RunProgram(std::string(MAKE_SAMPLE_GAME_PROGRAM) + " " + data_test::Root()), 0);
  {
    // Lives in an inner block so that it is destroyed before the last checks, which expect an
    // empty text once the engine is gone.
    Application application;
    ASSERT_TRUE(application.Init());
    ArchiveManager* manager = GetArchiveManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetArchiveCount(), 9);
    EXPECT_EQ(GetEngine()->string_table().archive(), 0);
    EXPECT_STREQ(GetString(0x0000), "Start");
    const int id = manager->FindFile("readme_txt");
    ASSERT_GE(id, 0);
    MemoryStream readme = MemoryStream::OpenArchiveFile(id);
    EXPECT_EQ(Contents(readme), "A synthetic sample game folder made by the build.\n");
    // Both particle engines with their kinds, and the effect library with its screen passes.
    Renderer* renderer = GetEngine()->renderer();
    for (ParticleEngine* engine : renderer->particleEngines) {
      ASSERT_NE(engine, nullptr);
      EXPECT_EQ(engine->kinds.size(), 2u);
      EXPECT_NE(engine->drawEffect->Get(), nullptr);
    }
    ASSERT_NE(renderer->effectLibrary, nullptr);
    EXPECT_EQ(renderer->effectLibrary->setCount, 2);
    EXPECT_EQ(renderer->libraryScreenPassIndex, 0);
    // Indexes start at 0, so with two sets in the library this is the second.
    EXPECT_EQ(renderer->FindEffectIndex("Bloom"), 1);
    // The sound manager starts on the sample's banks with its hundred sounds.
    SoundManager* sound = GetEngine()->sound_manager();
    ASSERT_NE(sound, nullptr);
    // Drained before the checks, as start-up work may still be waiting on the audio thread.
    sound_test::Drain(sound->audio_thread());
    EXPECT_NE(sound->engine(), nullptr);
    EXPECT_EQ(sound->sound_count(), 100);
  }
  EXPECT_STREQ(GetString(0x0000), "");
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// Every file of a folder by its path under the folder, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    // Keyed by the path relative to the folder, so that two copies in different places can be
    // compared name by name.
    files[fs::relative(entry.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return files;
}

TEST_F(ArchiveToolsTest, TheSampleGameIsTheSameBytesEveryTimeItIsWrittenAndStaysSmall) {
  // Two separate folders, so the second write cannot reuse or overwrite anything from the first.
  const fs::path first = fs::path(data_test::Root()) / "first", second = fs::path(data_test::Root()) / "second";
  ASSERT_EQ(RunProgram(std::string(MAKE_SAMPLE_GAME_PROGRAM) + " " + first.string()), 0);
  ASSERT_EQ(RunProgram(std::string(MAKE_SAMPLE_GAME_PROGRAM) + " " + second.string()), 0);
  const std::map<std::string, std::string> a = FolderFiles(first), b = FolderFiles(second);
  ASSERT_FALSE(a.empty());
  size_t total = 0;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    ASSERT_NE(other, b.end()) << name;
    // Compared inside EXPECT_TRUE so that a failure prints the file's name and not the whole
    // contents of both files.
    EXPECT_TRUE(other->second == bytes) << name << " differs between two writes";
    total += bytes.size();
  }
  // The loop finds files that the second write lacks; equal sizes rule out extra ones in it.
  EXPECT_EQ(a.size(), b.size());
  // A sample for trying the game, not a data set: a few megabytes.
  EXPECT_LT(total, size_t{4} << 20);
}

TEST_F(ArchiveToolsTest, PackerPacksAFolderOfArchives) {
  const fs::path source = fs::path(data_test::Root()) / "source";
  const std::string game = data_test::Root();
  // A folder's number is its archive's number, and paths below it become file names, such as
  // "sub/a.bin". Number 1 is left out on purpose, and a folder without a number must be skipped.
  fs::create_directories(source / "0" / "sub");
  fs::create_directories(source / "2");
  fs::create_directories(source / "not_an_archive");
  archive_builder::WriteFile((source / "0" / "b.txt").string(), {'b'});
  archive_builder::WriteFile((source / "0" / "sub" / "a.bin").string(), {1, 2, 3});
  archive_builder::WriteFile((source / "2" / "c.txt").string(), archive_builder::Bytes(20000, 'c'));
  archive_builder::WriteFile((source / "not_an_archive" / "x").string(), {'x'});
  ASSERT_EQ(RunProgram(std::string(PACK_ARCHIVES_PROGRAM) + " --lzma-archive=2 --lzma-files " + source.string() + " " + game), 0);

  ArchiveManager& manager = LoadWritten();
  EXPECT_EQ(manager.GetFileCount(), 3u);
  // Three although only 0 and 2 have files: the count runs to the highest number, with 1 as a gap.
  EXPECT_EQ(manager.GetArchiveCount(), 3);
  struct Case {
    const char* name;
    int archive;
    std::string bytes;
  };
  // The last case, 20000 equal bytes, comes from the archive packed with LZMA, so it checks
  // unpacking as well as lookup.
  for (const Case& c : {Case{"b.txt", 0, "b"}, Case{"sub/a.bin", 0, "\x01\x02\x03"}, Case{"c.txt", 2, std::string(20000, 'c')}}) {
    const int id = manager.FindFile(c.name);
    ASSERT_GE(id, 0) << c.name;
    EXPECT_EQ(manager.GetFileArchive(id), c.archive);
    MemoryStream stream;
    manager.ReadFile(stream, id);
    EXPECT_EQ(Contents(stream), c.bytes) << c.name;
  }
  // The file in the folder without a number was not packed.
  EXPECT_EQ(manager.FindFile("x"), -1);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();

  // Outside input: a bad archive number and a name the names file cannot hold are refused.
  EXPECT_NE(RunProgram(std::string(PACK_ARCHIVES_PROGRAM) + " --lzma-archive=128 " + source.string() + " " + game), 0);
  // Added only after the bad-number run, so that each refusal has a single cause. Both come last
  // because these runs name the same game folder that was checked above.
  archive_builder::WriteFile((source / "0" / std::string(128, 'n')).string(), {'n'});
  EXPECT_NE(RunProgram(std::string(PACK_ARCHIVES_PROGRAM) + " " + source.string() + " " + game), 0);
}

}  // namespace
