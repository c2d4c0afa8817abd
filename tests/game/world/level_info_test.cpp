/*
 * Builds level description files in memory from a Description, has LevelInfo read them through a
 * memory stream, and compares the parsed fields with the values put in. The fixture answers the
 * reader's effect and file lookups from two small maps and records which effect names were asked
 * for. Refused files are checked by the fault they raise as well as by the failed read. The last
 * test stands apart: it checks the name given for the signed-in user and the buffer that holds it.
 */
#include "game/world/level_info.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/level_files.h"

namespace {

using level_files::Description;

// One in 16.16 fixed point: -2 * U in a file reads back as -2.0f.
constexpr int32_t U = 0x10000;

class LevelInfoTest : public data_test::GameFolderTest {
 protected:
  // Effects and files known by name; every lookup is recorded.
  LevelInfoLookups Lookups() {
    LevelInfoLookups lookups;
    // The lambdas capture the fixture, so the lookups must not outlive the test. An unknown name
    // gives -1, and the name is recorded even then.
    lookups.effectIndex = [this](const char* name) {
      effects_asked_.push_back(name);
      const auto found = effects_.find(name);
      return found != effects_.end() ? found->second : -1;
    };
    lookups.fileId = [this](const char* name) {
      const auto found = files_.find(name);
      return found != files_.end() ? found->second : -1;
    };
    return lookups;
  }
  bool Read(LevelInfo& info, const archive_builder::Bytes& bytes) {
    // The stream reads from this member copy, so the caller's bytes stay as they are and one built
    // file can serve several reads.
    bytes_ = bytes;
    MemoryStream stream(kStreamRead, static_cast<int>(bytes_.size()), bytes_.data());
    // Faults are reported under this name, which the refusal test expects.
    stream.set_source_name("level.lvl");
    return info.Read(stream, Lookups());
  }

  std::map<std::string, int32_t> effects_ = {{"ScreenCopy", 4}, {"Glow", 9}};
  std::map<std::string, int32_t> files_ = {{"sky.dds", 31}};
  std::vector<std::string> effects_asked_;
  archive_builder::Bytes bytes_;
};

TEST_F(LevelInfoTest, EveryFieldOfTheFileInOrder) {
  Description d;
  d.header = 0xABCD;
  d.geometry = 11;
  d.region = 12;
  d.map = 13;
  d.parts = {20, 21, 22};
  // Colour bytes are divided by 255 and percentages by 100: 51 gives 0.2 and an intensity of 50
  // gives 0.5.
  d.ambient[0] = 51;
  d.ambient_intensity = 50;
  d.lights[0] = {{U, -2 * U, 3 * U}, {255, 0, 102}, 0, U / 2, 4 * U, "Glow"};
  d.lights[1] = {{0, 0, 0}, {0, 255, 0}, 25, U, 2 * U, "none"};
  d.focus_switch = 1;
  d.focus_near = 2 * U;
  d.focus_far = -U;
  d.focus_strength = 250;  // 2.5 truncates to 2 before the world scale
  d.backdrop = 40;
  d.backdrop_offset[1] = 3 * U;
  // A plain integer, unlike the offset above: 3 reads as 3.0f, where the offset needs 3 * U for
  // the same value.
  d.backdrop_scale = 3;
  d.settings[2] = 0xFEED;
  d.effect = "Missing";
  d.overlays = {{"sky.dds", U, 2 * U, 3 * U}, {"none", 0, 0, 0}, {"nowhere.dds", 0, 0, 0}};
  LevelInfo info;
  ASSERT_TRUE(Read(info, level_files::DescriptionBytes(d)));
  EXPECT_EQ(info.headerWord, 0xABCDu);
  EXPECT_EQ(info.geometryFileId, 11);
  EXPECT_EQ(info.regionFileId, 12);
  EXPECT_EQ(info.mapMeshFileId, 13);
  ASSERT_EQ(info.partCount, 3);
  EXPECT_EQ(info.partFileIds[2], 22);
  EXPECT_FLOAT_EQ(info.ambientColour[0], 0.2f);
  EXPECT_FLOAT_EQ(info.ambientColour[1], 1.0f);
  EXPECT_EQ(info.ambientColour[3], guest_data::kOne);
  EXPECT_FLOAT_EQ(info.ambientIntensity, 0.5f);
  // Lights are not packed: light 0 has no intensity and is not counted, light 1 is.
  EXPECT_EQ(info.lightCount, 1);
  // Light 0 keeps its slot although it is not counted, and light 1 stays at slot 1. So lightCount
  // is no bound for indexing these arrays.
  EXPECT_FLOAT_EQ(info.lightOffsets[0][1], -2.0f);
  EXPECT_FLOAT_EQ(info.lightColours[0][2], 0.4f);
  EXPECT_FLOAT_EQ(info.lightIntensities[1], 0.25f);
  EXPECT_FLOAT_EQ(info.lightInnerRanges[0], 0.5f);
  EXPECT_FLOAT_EQ(info.lightOuterRanges[1], 2.0f);
  EXPECT_EQ(info.lightEffectIndices[0], 9);
  EXPECT_EQ(info.lightEffectIndices[1], 4);  // the none name takes the default effect
  EXPECT_EQ(info.focusSwitch, 1u);
  EXPECT_FLOAT_EQ(info.focusNear, 2.0f);
  EXPECT_FLOAT_EQ(info.focusFar, -1.0f);
  EXPECT_EQ(info.focusStrength, 2.0f / 65536.0f);
  EXPECT_EQ(info.backdropModelId, 40);
  EXPECT_FLOAT_EQ(info.backdropOffset[1], 3.0f);
  EXPECT_EQ(info.backdropScale, 3.0f);
  EXPECT_EQ(info.settingWords[2], 0xFEEDu);
  EXPECT_EQ(info.effectIndex, -1);  // what the lookup gives for a missing effect
  // Lights are resolved before the level's own effect, in file order. Light 0 asks for its effect
  // even with no intensity.
  EXPECT_EQ(effects_asked_, (std::vector<std::string>{"Glow", "ScreenCopy", "Missing"}));
  ASSERT_EQ(info.overlayCount, 3);
  EXPECT_EQ(info.overlayFileIds[0], 31);
  // A "none" overlay and one whose file is not found both give -1, and both still count as
  // overlays.
  EXPECT_EQ(info.overlayFileIds[1], -1);
  EXPECT_EQ(info.overlayFileIds[2], -1);
  EXPECT_FLOAT_EQ(info.overlayPositions[0][2], 3.0f);
  // What the front end fills in later keeps its first values.
  EXPECT_EQ(info.index, -1);
  EXPECT_EQ(info.selectable, 1);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(LevelInfoTest, KeptBandsArePackedAtTheFrontInFileOrder) {
  struct Case {
    std::vector<int> lit;  // the band records with a non-zero low or high
    int32_t count;
  };
  for (const Case& c : {Case{{}, 0}, Case{{1}, 1}, Case{{0, 2, 3}, 3}, Case{{0, 1, 2, 3}, 4}}) {
    SCOPED_TRACE(c.count);
    Description d;
    for (int b = 0; b < 4; ++b) {
      // Each band is two units long, so its inverse length is 0.5 whichever slot it lands in. Low
      // and high start at zero, which makes the reader drop the band.
      d.bands[b] = {{b * 10, 0, 0}, b * U, (b + 2) * U, 0, 0};
    }
    for (int b : c.lit) d.bands[b].high = 10 * (b + 1);
    LevelInfo info;
    ASSERT_TRUE(Read(info, level_files::DescriptionBytes(d)));
    ASSERT_EQ(info.bandCount, c.count);
    for (int slot = 0; slot < c.count; ++slot) {
      // With bands 0, 2 and 3 lit, slot 1 must hold band 2: red 20 / 255, start 2.0 and high 30 /
      // 100 = 0.3. Low is zero, so the span equals the high.
      const int b = c.lit[static_cast<size_t>(slot)];
      EXPECT_FLOAT_EQ(info.bandColours[slot][0], b * 10 / 255.0f);
      EXPECT_FLOAT_EQ(info.bandStarts[slot], static_cast<float>(b));
      EXPECT_FLOAT_EQ(info.bandInverseLengths[slot], 0.5f);
      EXPECT_FLOAT_EQ(info.bandHighs[slot], (b + 1) * 0.1f);
      EXPECT_FLOAT_EQ(info.bandSpans[slot], (b + 1) * 0.1f);
    }
  }
}

TEST_F(LevelInfoTest, EmptyListsAndTheOwnedArrays) {
  Description d;
  LevelInfo info;
  ASSERT_TRUE(Read(info, level_files::DescriptionBytes(d)));
  EXPECT_EQ(info.partCount, 0);
  // An empty part list still has an array, while an empty overlay list leaves both pointers null.
  // Test the counts, not the pointers, for emptiness.
  EXPECT_NE(info.partFileIds, nullptr);
  EXPECT_EQ(info.overlayCount, 0);
  EXPECT_EQ(info.overlayFileIds, nullptr);
  EXPECT_EQ(info.overlayPositions, nullptr);
  EXPECT_EQ(info.lightCount, 0);
  // What the front end's level order sets later.
  EXPECT_EQ(info.index, -1);
  EXPECT_EQ(info.selectable, 1);
  EXPECT_EQ(info.countsLevelTime, 0);
  EXPECT_EQ(info.parTime, 0);
  EXPECT_EQ(info.scoreScale, 0);
  EXPECT_EQ(info.completionBonus, 0);
}

TEST_F(LevelInfoTest, TruncatedFilesAndCountsBeyondTheDataAreRefused) {
  Description d;
  d.parts = {1, 2};
  d.overlays = {{"sky.dds", 0, 0, 0}};
  const archive_builder::Bytes whole = level_files::DescriptionBytes(d);
  archive_builder::Bytes many_parts = whole;
  // Four 32-bit words come before the count, so it starts at byte 16, low byte first: 2 becomes
  // 255.
  many_parts[16] = 0xFF;  // the part count's low byte
  archive_builder::Bytes negative_parts = whole;
  // The top byte sets the sign bit: 0x80000002 reads as -2147483646.
  negative_parts[19] = 0x80;
  archive_builder::Bytes many_overlays = whole;
  // The count is followed by one overlay of 20 bytes, so it starts 24 bytes from the end. 0x40 in
  // its third byte adds 0x400000 to the 1 there, giving 4194305.
  many_overlays[whole.size() - 22] = 0x40;  // the overlay count's third byte
  struct Case {
    const char* what;
    archive_builder::Bytes bytes;
    const char* fault;
  };
  // The cut at 22 bytes leaves the count whole but only two of the eight bytes its two ids need,
  // so the count itself is refused.
  const Case cases[] = {
      {"empty", {}, "ends inside a number at offset 0"},
      {"cut in the part ids", archive_builder::Bytes(whole.begin(), whole.begin() + 22), "2 part file ids do not fit"},
      {"cut in the last overlay", archive_builder::Bytes(whole.begin(), whole.end() - 1), "ends inside a number"},
      {"a part count beyond the file", many_parts, "255 part file ids do not fit"},
      {"a negative part count", negative_parts, "part file ids count -2147483646 is negative"},
      {"an overlay count beyond the file", many_overlays, "4194305 overlays do not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's fault, so that it cannot be taken for this one's.
    data_fault_control::ResetFaults();
    LevelInfo info;
    EXPECT_FALSE(Read(info, c.bytes));
    ExpectFault("level.lvl", c.fault);
  }
}

TEST(ActiveUserName, TheActiveControllersSignedInUser) {
  namespace users = quor::kernel;
  users::SetUserSignin(0, 1, "Player");
  EXPECT_STREQ(GetActiveUserName(), "Player");
  // The name lives in one shared buffer: the next call rewrites it, and this older pointer then
  // shows the new name, cut to 15 characters. A caller that keeps a name must copy it.
  const char* buffer = GetActiveUserName();
  users::SetUserSignin(0, 1, "A name longer than fifteen");
  EXPECT_EQ(GetActiveUserName(), buffer);
  EXPECT_STREQ(buffer, "A name longer t");
  users::SetUserSignin(0, 0);
  EXPECT_STREQ(GetActiveUserName(), "");
  // This test has no fixture to clean up after it, so it resets the users itself.
  users::ResetUsers();
}

}  // namespace
