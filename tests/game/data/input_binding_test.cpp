/*
 * Tests how held button codes become command bits. A binding file lists codes under each command,
 * and reading it turns that round into a table of command slots per code. Presses go into an event
 * set, and latching an entity linked to the binding gathers the commands of the codes that are
 * held and not blocked. Commands without a bit and negative counts are passed over, while files
 * that cannot be read properly are reported as data faults.
 */
#include "game/data/input_binding.h"

#include <gtest/gtest.h>

#include "game/data/memory_stream.h"
#include "game/framework/input_event_set.h"
#include "game/framework/engine.h"
#include "platform/quor/log_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/game/data/level_engine.h"
#include "tests/support/region_files.h"

namespace {

using region_files::BindingFileBytes;

class InputBindingTest : public data_test::GameFolderTest {
 protected:
  // Holds `code` from this step on.
  void Hold(int code) {
    events_.Press(code);
    events_.BeginStep();
  }
  void Let(int code) {
    events_.Release(code);
    events_.BeginStep();
  }
  // A new entity for each call means that no bit can be left over from an earlier step.
  uint32_t Step() {
    EntityRoot target(&binding_);
    target.LatchCommands();
    return target.current();
  }
  bool ReadBytes(const archive_builder::Bytes& bytes) {
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    // Fault and log messages carry this name, and the tests below look for it.
    stream.set_source_name("bindings.bin");
    return binding_.Read(stream);
  }

  InputEventSet events_;
  // Declared after events_, whose address it takes, so that it is also destroyed first.
  InputBinding binding_{&events_};
};

TEST_F(InputBindingTest, HeldCodesSetEveryBoundCommand) {
  ASSERT_TRUE(ReadBytes(BindingFileBytes({{3, {10, 11}}, {5, {10}}, {7, {11}}})));
  // Slots fill in file order: code 10 is listed under command 3 and then under command 5.
  EXPECT_EQ(binding_.bindings[10][0], 3);
  EXPECT_EQ(binding_.bindings[10][1], 5);
  EXPECT_EQ(binding_.bindings[10][2], kBindingUnused);
  EXPECT_EQ(Step(), 0u);
  Hold(10);
  EXPECT_EQ(Step(), (1u << 3) | (1u << 5));
  Hold(11);
  EXPECT_EQ(Step(), (1u << 3) | (1u << 5) | (1u << 7));
  // A gap between used slots is skipped, not taken as the end.
  binding_.bindings[20][0] = kBindingUnused;
  binding_.bindings[20][1] = 9;
  Let(10);
  Let(11);
  Hold(20);
  EXPECT_EQ(Step(), 1u << 9);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(InputBindingTest, ACodeTakesAtMostEightCommands) {
  // Repeats are not merged: eight of the nine 4s fill the slots with command 0, and the ninth and
  // command 1 are dropped without failing the read.
  ASSERT_TRUE(ReadBytes(BindingFileBytes({{0, {4, 4, 4, 4, 4, 4, 4, 4, 4}}, {1, {4}}})));
  for (uint8_t slot : binding_.bindings[4]) EXPECT_EQ(slot, 0);
}

TEST_F(InputBindingTest, ACommandWithoutABitIsSkippedWithALogLine) {
  quor::log::control::BeginCapture();
  // Bits run from 0 to 31, so 32 is the first command without one. A skipped entry uses up no
  // slot, which is why command 4, last in the file, lands in slot 0 of code 10.
  ASSERT_TRUE(ReadBytes(BindingFileBytes({{257, {10}}, {65, {10}}, {32, {11}}, {4, {10}}})));
  quor::log::control::EndCapture();
  // 257 would be stored as 1 and 65 read as bit 1: neither reaches the code.
  EXPECT_EQ(binding_.bindings[10][0], 4);
  EXPECT_EQ(binding_.bindings[10][1], kBindingUnused);
  EXPECT_EQ(binding_.bindings[11][0], kBindingUnused);
  Hold(10);
  EXPECT_EQ(Step(), 1u << 4);
  EXPECT_TRUE(quor::log::control::Captured("\"bindings.bin\": binding entry 0 names command 257"));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(InputBindingTest, NegativeCountsAreNone) {
  archive_builder::Bytes none = BindingFileBytes({});
  for (int i = 0; i < 4; ++i) none[i] = 0xFF;  // an entry count of -1
  EXPECT_TRUE(ReadBytes(none));
  archive_builder::Bytes no_codes = BindingFileBytes({{3, {}}, {5, {12}}});
  // Bytes 0 to 3 hold the entry count, 4 to 7 the first command and 8 to 11 its code count. Read
  // as no codes, the -1 lets the next entry start at byte 12, so command 5 is still found.
  for (int i = 8; i < 12; ++i) no_codes[i] = 0xFF;  // the first entry's code count -1
  EXPECT_TRUE(ReadBytes(no_codes));
  EXPECT_EQ(binding_.bindings[12][0], 5);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(InputBindingTest, BlockedCodesActAgainOnlyAfterARelease) {
  ASSERT_TRUE(ReadBytes(BindingFileBytes({{2, {82}}, {4, {30}}})));
  Hold(82);
  Hold(30);
  // This blocks codes whether or not they are held: 82 is down and 19 is not. Code 30 is not among
  // the blocked ones and goes on acting.
  binding_.ResetEnabled();
  EXPECT_EQ(binding_.enabled[19], 0);
  EXPECT_EQ(binding_.enabled[83], 0);
  EXPECT_EQ(binding_.enabled[84], 0);
  EXPECT_EQ(Step(), 1u << 4);
  binding_.ReenableReleasedCodes();  // still held: stays blocked
  EXPECT_EQ(Step(), 1u << 4);
  Let(82);
  // This has to run while the code is up; a call made while it is held leaves it blocked.
  binding_.ReenableReleasedCodes();
  EXPECT_EQ(binding_.enabled[82], 1);
  Hold(82);
  EXPECT_EQ(Step(), (1u << 2) | (1u << 4));
  // Codes that were never blocked are left as they are.
  binding_.enabled[30] = 1;
  binding_.ReenableReleasedCodes();
  EXPECT_EQ(binding_.enabled[30], 1);
}

TEST_F(InputBindingTest, MalformedFilesAreDataFaults) {
  struct Case {
    archive_builder::Bytes bytes;
    const char* fault;
  };
  archive_builder::Bytes truncated = BindingFileBytes({{1, {5, 6}}});
  // The entry still states two codes, but the file now ends before the second is complete.
  truncated.resize(truncated.size() - 4);
  archive_builder::Bytes huge = BindingFileBytes({});
  // Byte 3 is part of the entry count, so the file claims entries although none follow.
  huge[3] = 0x40;
  const Case cases[] = {{{}, "no entry count"},
                        {huge, "do not fit"},
                        {truncated, "codes the file cannot hold"},
                        {BindingFileBytes({{1, {128}}}), "button code 128"}};
  for (const Case& c : cases) {
    // ExpectFault wants exactly one fault, so those of the previous case must be cleared.
    data_fault_control::ResetFaults();
    EXPECT_FALSE(ReadBytes(c.bytes));
    ExpectFault("bindings.bin", c.fault);
  }
}

}  // namespace

namespace {

// Loading by file id needs the engine and its archives, which the fixture above does without.
class InputBindingFileTest : public data_test::LevelEngineTest {};

TEST_F(InputBindingFileTest, TheBindingFileIsReadFromTheArchives) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    // Packed with LZMA, so that loading it also goes through decompression; the file below is
    // stored and too short for a four-byte count.
    b.Add("bindings.bin", BindingFileBytes({{6, {82}}}), archive_builder::kLzma, 7);
    b.Add("short.bin", archive_builder::Bytes{1, 0}, archive_builder::kStored, 7);
  });
  InputBinding binding(&GetEngine()->input_events());
  EXPECT_TRUE(binding.Load(Id("bindings.bin")));
  EXPECT_EQ(binding.bindings[82][0], 6);
  EXPECT_FALSE(binding.Load(Id("short.bin")));
  ExpectFault("short.bin", "no entry count");
}

}  // namespace
