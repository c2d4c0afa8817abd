/*
 * Checks the stream classes by what they return and where they leave the position. MemoryStream
 * comes in two forms, chosen by the data pointer: with a block it wraps the caller's bytes and
 * keeps their size, with null it owns a buffer that grows. The value readers and writers and the
 * copy helpers run on top of it, and a recording subclass shows how a copy is split. Tests that
 * count data faults or need files on disk derive from GameFolderTest; the others need no set-up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/data_support.h"
#include "game/data/file_stream.h"
#include "game/data/memory_stream.h"
#include "tests/game/data/game_folder.h"

namespace {

using data_test::GameFolderTest;

TEST(MemoryStreamTest, ReadsAreCutToWhatIsLeft) {
  const char data[] = "abcdefgh";
  MemoryStream stream(kStreamRead, 8, data);
  char out[16] = {};
  stream.Seek(4, kSeekSet);
  EXPECT_EQ(stream.Read(out, 10), 4);
  EXPECT_EQ(std::string(out, 4), "efgh");
  EXPECT_EQ(stream.Read(out, 10), 0);
  EXPECT_EQ(stream.Tell(), 8);
}

TEST(MemoryStreamTest, OwnedBufferGrowsInSteps) {
  MemoryStream stream(kStreamReadWrite, 0, nullptr);
  EXPECT_EQ(stream.capacity(), 0);
  EXPECT_EQ(stream.buffer(), nullptr);
  const std::vector<uint8_t> block(1500, 0x5A);
  struct Step {
    int bytes, size, capacity;
  };
  // The capacity goes up to the next multiple of 1024 that holds the size: 1 byte takes 1024, 1023
  // more fill that exactly without growth, one more makes 1025 and so 2048, and 1500 more make
  // 2525 and so 3072.
  for (const Step& step : {Step{1, 1, 1024}, Step{1023, 1024, 1024}, Step{1, 1025, 2048}, Step{1500, 2525, 3072}}) {
    EXPECT_EQ(stream.Write(block.data(), step.bytes), step.bytes);
    EXPECT_EQ(stream.size(), step.size);
    EXPECT_EQ(stream.capacity(), step.capacity);
  }
  // Growth keeps what was written.
  stream.Seek(0, kSeekSet);
  std::vector<uint8_t> back(2525);
  EXPECT_EQ(stream.Read(back.data(), 2525), 2525);
  EXPECT_EQ(back, std::vector<uint8_t>(2525, 0x5A));
}

TEST(MemoryStreamTest, SeekRules) {
  const uint8_t data[10] = {};
  struct Case {
    const char* what;
    bool owned;
    uint32_t mode;
    int start, offset, origin, position, capacity;
  };
  // Targets are checked against the size of 10: 5 with -2 gives 3, the end with -1 gives 9, and a
  // target of -5 is raised to 0. Beyond the size, a wrapped or read-only stream stays at 5, while
  // an owned writable one grows its capacity for 3000 to 3 * 1024 = 3072 but stops at position 10,
  // since its size does not change.
  const Case cases[] = {
      {"negative target", false, kStreamRead, 5, -5, kSeekSet, 0, 10},
      {"from current", false, kStreamRead, 5, -2, kSeekCurrent, 3, 10},
      {"from end", false, kStreamRead, 5, -1, kSeekEnd, 9, 10},
      {"to the size", false, kStreamRead, 5, 10, kSeekSet, 10, 10},
      {"wrapped, past the end", false, kStreamReadWrite, 5, 11, kSeekSet, 5, 10},
      {"owned read-only, past the end", true, kStreamRead, 5, 50, kSeekSet, 5, 1024},
      {"owned writable, past the end", true, kStreamReadWrite, 5, 3000, kSeekSet, 10, 3072},
      {"unknown origin", false, kStreamRead, 5, 0, 7, 5, 10},
  };
  for (const Case& c : cases) {
    MemoryStream stream(c.mode, 10, c.owned ? nullptr : data);
    stream.Seek(c.start, kSeekSet);
    stream.Seek(c.offset, c.origin);
    EXPECT_EQ(stream.Tell(), c.position) << c.what;
    EXPECT_EQ(stream.capacity(), c.capacity) << c.what;
    EXPECT_EQ(stream.size(), 10) << c.what;
  }
}

TEST(MemoryStreamTest, WrappedBlockIsNeverWrittenPast) {
  uint8_t data[4] = {1, 2, 3, 4};
  uint8_t guard[4] = {9, 9, 9, 9};
  MemoryStream stream(kStreamReadWrite, 4, data);
  stream.Seek(2, kSeekSet);
  // guard is the source of this write. From position 2 of 4 only two bytes fit, so data becomes 1,
  // 2, 9, 9 and the result is 2.
  EXPECT_EQ(stream.Write(guard, 4), 2);
  EXPECT_EQ(stream.size(), 4);
  EXPECT_EQ(data[3], 9);
  // Destroying a wrapping stream frees nothing of the block.
}

TEST(MemoryStreamTest, ReopenedOwningStreamLeavesEarlierBlocksAlone) {
  uint8_t wrapped[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MemoryStream stream(kStreamRead, 8, wrapped);
  ASSERT_TRUE(stream.Open(kStreamReadWrite, 4, nullptr));
  EXPECT_NE(stream.buffer(), wrapped);
  EXPECT_EQ(stream.capacity(), 1024);
  const uint8_t bytes[2] = {0xAA, 0xBB};
  stream.Write(bytes, 2);
  EXPECT_EQ(wrapped[0], 1);

  // A released buffer belongs to the caller: reopening neither reuses nor frees it.
  uint8_t* released = stream.ReleaseBuffer();
  ASSERT_TRUE(stream.Open(kStreamReadWrite, 2, nullptr));
  // The two addresses must differ because the released buffer is still allocated; it is freed
  // below with DataFree, by the caller who took it over.
  EXPECT_NE(stream.buffer(), released);
  EXPECT_EQ(released[0], 0xAA);
  DataFree(released);
}

TEST(MemoryStreamTest, ReadInPlaceHandsOutPointersIntoTheBuffer) {
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  MemoryStream stream(kStreamRead, 6, data);
  stream.Seek(1, kSeekSet);
  EXPECT_EQ(stream.ReadInPlace(3), data + 1);
  EXPECT_EQ(stream.Tell(), 4);
  // Unlike Read, this is all or nothing: a request that does not fit gives null and leaves the
  // position at 4.
  EXPECT_EQ(stream.ReadInPlace(3), nullptr);  // only 2 left
  EXPECT_EQ(stream.Tell(), 4);
}

TEST(MemoryStreamTest, FillFromCountsOnlyWhatArrived) {
  const uint8_t source_bytes[3] = {7, 8, 9};
  MemoryStream source(kStreamRead, 3, source_bytes);
  MemoryStream stream(kStreamReadWrite, 0, nullptr);
  EXPECT_EQ(stream.FillFrom(source, 10), 3);
  EXPECT_EQ(stream.size(), 3);
  EXPECT_EQ(stream.Tell(), 3);
  EXPECT_EQ(stream.buffer()[2], 9);
}

TEST(ReaderTest, LittleEndianAndSignRules) {
  const uint8_t bytes[] = {0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0xC0, 0x3F, 0x80, 0x00, 0x80};
  MemoryStream stream(kStreamRead, sizeof bytes, bytes);
  // The 16-bit reader sign-extends despite its name: FF FF gives -1, and the last pair, 00 80, is
  // 0x8000 and gives -32768. In between, 00 00 C0 3F is 0x3FC00000, which is 1.5.
  EXPECT_EQ(ReadU16(stream), -1);
  EXPECT_EQ(ReadU32(stream), 0x04030201u);
  EXPECT_EQ(ReadF32(stream), 1.5f);
  EXPECT_EQ(ReadU8(stream), 0x80u);  // zero-extended
  EXPECT_EQ(ReadU16(stream), -32768);
  // Past the end the missing bytes read as zero.
  EXPECT_EQ(ReadU32(stream), 0u);
}

TEST(ReaderTest, WritersAreLittleEndian) {
  MemoryStream stream(kStreamReadWrite, 0, nullptr);
  // Only the low byte of 0x1AB is kept, AB. Further on, 0.1 as a float is 0x3DCCCCCD and so lands
  // as CD CC CC 3D, and WriteCString adds the two letters with neither a length nor a terminator.
  WriteU8(stream, 0x1AB);
  WriteU16(stream, 0xBEEF);
  WriteU32(stream, 0x01020304);
  WriteF32(stream, 0.1);  // rounded to single precision
  Stream::WriteCString(stream, "hi");
  const std::vector<uint8_t> expected = {0xAB, 0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 0xCD, 0xCC, 0xCC, 0x3D, 'h', 'i'};
  EXPECT_EQ(std::vector<uint8_t>(stream.buffer(), stream.buffer() + stream.size()), expected);
}

// Records the size of every write, to see the pieces of CopyValues.
class WriteRecorder : public MemoryStream {
 public:
  WriteRecorder() : MemoryStream(kStreamReadWrite, 0, nullptr) {}
  int Write(const void* source, int n) override {
    pieces.push_back(n);
    return MemoryStream::Write(source, n);
  }
  std::vector<int> pieces;
};

TEST(StreamTest, CopyValuesAndCopyFrom) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  struct Case {
    int n;
    std::vector<int> pieces;
  };
  // A copy goes in pieces of 4 while at least 4 bytes remain, then a 2 and a 1 as the rest needs:
  // 7 is 4 + 2 + 1, and 0 makes no write.
  for (const Case& c : {Case{7, {4, 2, 1}}, Case{8, {4, 4}}, Case{6, {4, 2}}, Case{3, {2, 1}}, Case{1, {1}}, Case{0, {}}}) {
    MemoryStream source(kStreamRead, sizeof bytes, bytes);
    WriteRecorder destination;
    Stream::CopyValues(destination, source, c.n);
    EXPECT_EQ(destination.pieces, c.pieces) << c.n;
    EXPECT_EQ(std::vector<uint8_t>(destination.buffer(), destination.buffer() + destination.size()),
              std::vector<uint8_t>(bytes, bytes + c.n));
  }
  MemoryStream source(kStreamRead, sizeof bytes, bytes);
  WriteRecorder destination;
  Stream::CopyFrom(destination, source, 20);  // only what the source holds is passed on
  EXPECT_EQ(destination.pieces, std::vector<int>{11});
}

TEST(StreamTest, GetLengthKeepsThePosition) {
  const uint8_t bytes[9] = {};
  MemoryStream stream(kStreamRead, 9, bytes);
  stream.Seek(3, kSeekSet);
  EXPECT_EQ(Stream::GetLength(stream), 9);
  EXPECT_EQ(stream.Tell(), 3);
}

class ShortStringTest : public GameFolderTest {};

TEST_F(ShortStringTest, ReadsLengthAndBytes) {
  std::vector<uint8_t> bytes = {3, 'a', 'b', 'c', 'z', 127};
  bytes.insert(bytes.end(), 127, 'n');
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  char* text = nullptr;
  stream.ReadShortString(&text);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(stream.Tell(), 4);
  std::free(text);
  // Byte 4 is the 'z' after the first string; byte 5 is the next length, 127, the longest one
  // accepted, as 128 is refused in the next test.
  stream.Seek(5, kSeekSet);
  stream.ReadShortString(&text);
  EXPECT_EQ(std::string(text), std::string(127, 'n'));
  std::free(text);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(ShortStringTest, MalformedLengthEndsTheTitle) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* fault;
  };
  const Case cases[] = {
      {{0x80, 'a'}, "short string length 128"},
      {{5, 'a', 'b'}, "runs past the end"},
      {{}, "past the end of the file"},
  };
  for (const Case& c : cases) {
    data_fault_control::ResetFaults();
    MemoryStream stream(kStreamRead, static_cast<int>(c.bytes.size()), c.bytes.data());
    stream.set_source_name("level.obj");
    char* text = nullptr;
    stream.ReadShortString(&text);
    ExpectFault("level.obj", c.fault);
    // text is set to an empty string even after a fault, so the caller frees it the same way in
    // both cases.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
  }
}

class FileStreamTest : public GameFolderTest {};

TEST_F(FileStreamTest, OpensUnderTheSearchRoot) {
  data_test::WriteRootFile("plain.bin", {1, 2, 3, 4, 5});
  FileStream stream("plain.bin", kFileRead);
  ASSERT_TRUE(stream.IsOpen());
  EXPECT_EQ(Stream::GetLength(stream), 5);
  uint8_t out[8] = {};
  stream.Seek(1, kSeekSet);
  EXPECT_EQ(stream.Read(out, 8), 4);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(stream.Tell(), 5);
  EXPECT_TRUE(FileExists("plain.bin"));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(FileStreamTest, MissingFileUnderTheRootEndsTheTitle) {
  FileStream stream("absent.bin", kFileRead);
  EXPECT_FALSE(stream.IsOpen());
  ExpectFault(data_test::Root() + "/absent.bin", "cannot be opened (No such file or directory)");
}

TEST_F(FileStreamTest, DevicePathFailureIsTheCallersToTest) {
  const std::string device_path = data_test::Root() + "/save:slot0.bin";
  EXPECT_FALSE(FileExists(device_path.c_str()));
  {
    // The inner block ends the writer's life before the file is looked for again.
    FileStream writer(device_path.c_str(), kFileWrite);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.Write("abc", 3), 3);
  }
  EXPECT_TRUE(FileExists(device_path.c_str()));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

}  // namespace
