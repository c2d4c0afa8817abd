/*
 * Exercises the loader from sorting a folder's files by kind, through building or reading a load
 * list, to running it on a thread, finishing and releasing. StartLevel packs the folder first: its
 * first callback gives the words of the weights file and its second adds further files. MakeLoader
 * comes after that, because the loader sorts the files and reads the weights as it is made.
 * RunToLoaded brings a run to the point where entries can be inspected. Tests with broken data
 * expect a recorded fault that names the file and the reason, and a loader that can still be
 * started.
 */
#include "game/services/background_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/data_support.h"
#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/render/texture_record.h"
#include "platform/quor/log_control.h"
#include "tests/game/services/loader_test_fixture.h"

namespace {

using loader_test::ArchiveBuilder;
using loader_test::Bytes;
using loader_test::LoaderTest;
using loader_test::PackedLevel;
using loader_test::Words;

class BackgroundLoaderTest : public LoaderTest {};

TEST_F(BackgroundLoaderTest, SortsFilesByTheirEndingAndTheLevelList) {
  StartLevel([](const PackedLevel&) { return Words({}); },
             [](ArchiveBuilder& b, const PackedLevel&) {
               // Near misses of the known endings: the match is case-sensitive, needs the dot, and
               // must reach the end of the name, so "y.strtab2" is not text. "plain.m" does match
               // and, not being the level's geometry or map, sorts as a model.
               for (const char* name : {"UPPER.DDS", "mixed.Dds", "dds", "plain.m", "x.dd", "y.strtab2", "m"})
                 b.Add(name, std::string("-"), archive_builder::kStored, 7);
             });
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {
      {"a.dds", kKindTexture},       {"level.m", kKindLevelGeometry}, {"map.m", kKindMapTexture},
      {"hero.m", kKindModel},        {"plain.m", kKindModel},          {"menu.strtab", kKindText},
      {"UPPER.DDS", kKindNone},      {"mixed.Dds", kKindNone},         {"dds", kKindNone},
      {"x.dd", kKindNone},           {"y.strtab2", kKindNone},         {"m", kKindNone},
      {"notes.bin", kKindNone},      {"sample.x", kKindNone},
  };
  BackgroundLoader& loader = MakeLoader();
  EXPECT_EQ(loader.state(), BackgroundLoader::kIdle);
  int32_t classified = 0;
  // Each comparison adds 0 or 1, which gives a count made independently of the loader's own. Text
  // files count here, since their kind is not kKindNone.
  for (int32_t id = 0; id < loader.file_count(); ++id) classified += loader.kind(id) != kKindNone;
  EXPECT_EQ(loader.classified_count(), classified);
  for (const auto& c : cases) EXPECT_EQ(loader.kind(Id(c.name)), c.kind) << c.name;

  // Without the front end's answers every mesh file is a model.
  SetLevelFileQueries(nullptr);
  // The queries are consulted on each call, so clearing them after the loader was made still
  // changes what ClassifyFile answers.
  EXPECT_EQ(loader.ClassifyFile(level_.geometry), kKindModel);
  EXPECT_EQ(loader.ClassifyFile(level_.map), kKindModel);
}

TEST_F(BackgroundLoaderTest, BuiltListHoldsTheFixedFilesThenEachGroupByIdAndLoadsEachFileOnce) {
  StartLevel();
  BackgroundLoader& loader = MakeLoader();
  loader.BuildLoadList();
  EXPECT_TRUE(loader.built_list());
  std::vector<int32_t> expected;
  // A fixed name that the folder lacks has a negative id and is left out of the list, not
  // reported.
  for (const char* name : guest_data::kPreloadFixedFileNames)
    if (Id(name) >= 0) expected.push_back(Id(name));
  // "hero.m" and the renderer's "font.dds" and "black.dds" are fixed files of this folder.
  ASSERT_GE(expected.size(), 3u);
  // Groups come in this order, and ids rise within a group. A fixed file is not taken out of its
  // group, so "hero.m" stands in the list twice: once at the front and once among the models.
  for (int32_t group : {kKindLevelGeometry, kKindTexture, kKindMapTexture, kKindModel})
    for (int32_t id = 0; id < loader.file_count(); ++id)
      if (loader.kind(id) == group) expected.push_back(id);
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < loader.list_count(); ++i) listed.push_back(loader.listed(i));
  EXPECT_EQ(listed, expected);

  RunToLoaded(loader);
  const PreloadEntry& hero = loader.entry(level_.model);
  ASSERT_NE(hero.record, nullptr);
  EXPECT_EQ(hero.kind, kKindModel);
  // The model is listed twice, so a count of one shows that the second listing took no further
  // reference.
  EXPECT_EQ(hero.record->reference_count, 1);
  EXPECT_EQ(loader.entry(level_.other).kind, kKindNone);
  EXPECT_EQ(loader.entry(level_.text).record, nullptr);  // text files are never preloaded
  loader.Finish(false);
}

TEST_F(BackgroundLoaderTest, ProgressCountsFilesWhenTheWeightsAddUpToNothing) {
  StartLevel([](const PackedLevel& l) {
    // The words are pairs of file id and weight. Model and map weigh 0, and the 50 belongs to
    // 0xFFFFFFFF, which is no file of the folder and adds nothing. The sum is therefore 0, and
    // progress has to count files instead.
    return Words({static_cast<uint32_t>(l.model), 0, 0xFFFFFFFF, 50, static_cast<uint32_t>(l.map), 0});
  });
  BackgroundLoader& loader = MakeLoader();
  // Starting from -1 shows that GetProgress writes both values, even when the count done is 0.
  int32_t done = -1, total = -1;
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(total, loader.classified_count());
  loader.BuildLoadList();
  RunToLoaded(loader);
  loader.Finish(true);
  loader.GetProgress(&done, &total);
  // The fixed files listed twice count once; text files are counted but never in a built list.
  int32_t texts = 0;
  for (int32_t id = 0; id < loader.file_count(); ++id) texts += loader.kind(id) == kKindText;
  EXPECT_EQ(texts, 1);
  // With one text file in the folder, a finished run of a built list stays one short of the total.
  EXPECT_EQ(done, total - texts);
}

TEST_F(BackgroundLoaderTest, AMissingWeightsFileIsADataFaultNamingIt) {
  // A null first callback packs the folder without a weights file.
  StartLevel(nullptr);
  MakeLoader();
  ExpectFault(guest_data::kPreloadWeightsFileName, "not in the archives");
}

TEST_F(BackgroundLoaderTest, AWeightsFileNamingNoFileIsADataFaultAndProgressCountsFiles) {
  StartLevel([](const PackedLevel&) { return Words({100000, 1}); });
  BackgroundLoader& loader = MakeLoader();
  // The fault is already there once the loader is made, before any list is loaded or started.
  ExpectFault(guest_data::kPreloadWeightsFileName, "names file 100000");
  int32_t done = -1, total = -1;
  loader.GetProgress(&done, &total);
  EXPECT_EQ(total, loader.classified_count());
}

TEST_F(BackgroundLoaderTest, AnEmptyListFinishesAtOnceAndTheMainThreadKeepsTheLoaderDevice) {
  StartLevel(LoaderTest::DefaultWeights, [](ArchiveBuilder& b, const PackedLevel&) {
    // No words at all make a valid list of zero files, which is not a fault.
    b.Add("empty.pre", Words({}), archive_builder::kStored, 7);
  });
  BackgroundLoader& loader = MakeLoader();
  loader.LoadListFromFile(Id("empty.pre"));
  EXPECT_FALSE(loader.built_list());
  // Ownership is given up first, so finding this thread as owner afterwards proves that Start took
  // the device. Without this step the check could pass on the old ownership.
  Gfx_ReleaseThreadOwnership(renderer_->loaderDevice);
  loader.Start();
  // With nothing to load, Start goes straight to the finished state and creates no thread, so
  // nobody has to wait for one.
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
  EXPECT_EQ(loader.thread(), kSysNullHandle);
  EXPECT_EQ(LoaderOwner(), Gfx_CurrentThreadId());
  EXPECT_TRUE(loader.IsIdle());
  EXPECT_FALSE(loader.IsActive());
}

TEST_F(BackgroundLoaderTest, FinishBeforeAnyRunOnlyEndsTheRun) {
  StartLevel();
  BackgroundLoader& loader = MakeLoader();
  // The device has no owner from here on, so if Finish took it, LoaderOwner would return this
  // thread's id instead of 0.
  Gfx_ReleaseThreadOwnership(renderer_->loaderDevice);
  loader.Finish(true);
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
  EXPECT_EQ(LoaderOwner(), 0u);  // the device was not taken: no run gave it away
}

TEST_F(BackgroundLoaderTest, AStopWithNoThreadKeepsTheLoaderIdleAndARunningLoaderRefusesNewWork) {
  StartLevel(LoaderTest::DefaultWeights, [](ArchiveBuilder& b, const PackedLevel& l) {
    b.Add("hero.pre", Words({static_cast<uint32_t>(l.model)}), archive_builder::kStored, 7);
    b.Add("map.pre", Words({static_cast<uint32_t>(l.map)}), archive_builder::kStored, 7);
  });
  BackgroundLoader& loader = MakeLoader();
  // A stop request with no thread to answer it must not change the state, or the loader would wait
  // for an end that never comes.
  loader.RequestStop();
  EXPECT_EQ(loader.state(), BackgroundLoader::kIdle);
  EXPECT_TRUE(loader.IsIdle());

  loader.LoadListFromFile(Id("hero.pre"));
  RunToLoaded(loader);
  // Kept for comparison: a refused Start must not replace the handle of the running load.
  const SysHandle thread = loader.thread();
  quor::log::control::BeginCapture();
  loader.LoadListFromFile(Id("map.pre"));
  loader.Start();
  loader.BuildLoadList();
  quor::log::control::EndCapture();
  EXPECT_TRUE(quor::log::control::Captured("LoadListFromFile refused in state 2"));
  EXPECT_TRUE(quor::log::control::Captured("Start refused in state 2"));
  EXPECT_EQ(loader.thread(), thread);
  // No log line is checked for BuildLoadList. Its refusal shows here, where the list still holds
  // the one model of "hero.pre" and is not marked as built.
  ASSERT_EQ(loader.list_count(), 1);
  EXPECT_EQ(loader.listed(0), level_.model);
  EXPECT_FALSE(loader.built_list());

  loader.Finish(false);
  // The same holds after a run: a late stop leaves the finished state as it is.
  loader.RequestStop();
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
}

TEST_F(BackgroundLoaderTest, APreloadListNamingNoFileOfTheArchiveIsADataFault) {
  StartLevel(LoaderTest::DefaultWeights, [](ArchiveBuilder& b, const PackedLevel&) {
    // File 3 exists and 4000 does not. One bad id rejects the whole list, so the count below is 0,
    // not 1.
    b.Add("bad.pre", Words({3, 4000}), archive_builder::kStored, 7);
  });
  BackgroundLoader& loader = MakeLoader();
  loader.LoadListFromFile(Id("bad.pre"));
  ExpectFault("bad.pre", "names file 4000");
  EXPECT_EQ(loader.list_count(), 0);
  // A rejected list behaves like an empty one: Start finishes at once.
  loader.Start();
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
}

TEST_F(BackgroundLoaderTest, APreloadListTheArchivesDoNotHoldIsADataFaultNamingItAndTheIndex) {
  StartLevel();
  BackgroundLoader& loader = MakeLoader();
  // The id -1 says that the list was not found, so the name has to be passed along for the fault
  // to mention it.
  loader.LoadListFromFile(-1, "level07.pre");
  ExpectFault("level07.pre", "the level's preload list is not in the archives");
  // The fault also gives the path of the archive index, the place where the missing list should
  // have been entered.
  EXPECT_NE(data_fault_control::LastFault().find(GameFolderPath(guest_data::kIndexFileName)), std::string::npos)
      << data_fault_control::LastFault();
  EXPECT_EQ(loader.list_count(), 0);
  loader.Start();
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
}

TEST_F(BackgroundLoaderTest, ReleaseDestroysOnlyWhatNobodyElseHolds) {
  StartLevel(LoaderTest::DefaultWeights, [](ArchiveBuilder& b, const PackedLevel& l) {
    b.Add("level.pre",
          Words({static_cast<uint32_t>(l.texture_a), static_cast<uint32_t>(l.texture_b),
                 static_cast<uint32_t>(l.model), static_cast<uint32_t>(l.text)}),
          archive_builder::kStored, 7);
  });
  BackgroundLoader& loader = MakeLoader();
  loader.LoadListFromFile(Id("level.pre"));
  RunToLoaded(loader);
  loader.Finish(true);
  // Someone else holds texture a; the string table holds the text file.
  ASSERT_NE(AcquireTexture(manager_, level_.texture_a, __FILE__, __LINE__, renderer_), nullptr);
  ASSERT_NE(manager_->FindRecord(level_.text), nullptr);
  // Texture b and the model had no holder but the loader, so their records go. Texture a and the
  // text file keep theirs because another holder remains.
  loader.Release();
  EXPECT_NE(manager_->FindRecord(level_.texture_a), nullptr);
  EXPECT_EQ(manager_->FindRecord(level_.texture_b), nullptr);
  EXPECT_EQ(manager_->FindRecord(level_.model), nullptr);
  EXPECT_NE(manager_->FindRecord(level_.text), nullptr);
  // Reading a string after Release shows that the table's text is still usable, not merely that
  // its record exists.
  EXPECT_STREQ(GetString(0x0000), "Start");
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
