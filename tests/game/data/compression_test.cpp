/*
 * Tests packing and unpacking by a kind number. The buffer-to-buffer calls work for kind 2 only,
 * while the stream calls copy for kind 0 and decode LZMA for kind 1. The length argument goes in
 * as the capacity of the destination and comes back as the bytes written. The failure tests
 * therefore check that argument, the destination or the stream position as well as the result
 * code.
 */
#include "game/data/compression.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/memory_stream.h"
#include "tests/support/archive_builder.h"

namespace {

using archive_builder::Bytes;

// The fixed seed gives the same bytes on each run, drawn from the seven letters 'a' to 'g', so a
// shorter sample is a prefix of a longer one.
Bytes SampleData(size_t n) {
  Bytes data(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    data[i] = static_cast<uint8_t>((seed >> 16) % 7 + 'a');  // compressible, not trivial
  }
  return data;
}

TEST(CompressionTest, CompressBound) {
  struct Case {
    int kind;
    uint32_t n, bound;
  };
  // The kind 2 bounds fit n + (n >> 12) + (n >> 14) + 11: for 16384 that is 16384 + 4 + 1 + 11 =
  // 16400. Other kinds have no bound and give 0.
  for (const Case& c : {Case{2, 0, 11}, Case{2, 4096, 4108}, Case{2, 16384, 16400},
                        Case{0, 100, 0}, Case{1, 100, 0}}) {
    EXPECT_EQ(GetCompressBound(c.kind, c.n), c.bound) << c.kind << " " << c.n;
  }
}

TEST(CompressionTest, UnsupportedKindsLeaveTheDestinationAlone) {
  const Bytes source = SampleData(64);
  for (int kind : {0, 1, 3}) {
    // The fill value makes a stray write visible.
    Bytes destination(256, 0xEE);
    uint32_t length = 256;
    EXPECT_EQ(CompressBuffer(kind, source.data(), 64, destination.data(), &length), kCompressUnsupported);
    EXPECT_EQ(DecompressBuffer(kind, source.data(), 64, destination.data(), &length), kCompressUnsupported);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(destination, Bytes(256, 0xEE));
  }
}

TEST(CompressionTest, ZlibRoundTripAndTooSmall) {
  const Bytes source = SampleData(10000);
  Bytes packed(GetCompressBound(2, 10000));
  uint32_t packed_length = static_cast<uint32_t>(packed.size());
  ASSERT_EQ(CompressBuffer(2, source.data(), 10000, packed.data(), &packed_length), kCompressOk);
  EXPECT_LT(packed_length, 10000u);
  Bytes back(10000);
  uint32_t back_length = 10000;
  ASSERT_EQ(DecompressBuffer(2, packed.data(), packed_length, back.data(), &back_length), kCompressOk);
  EXPECT_EQ(back_length, 10000u);
  EXPECT_EQ(back, source);
  // The buffer still has 10000 bytes; it is the stated capacity of 100 that must stop the decoder.
  uint32_t small = 100;
  EXPECT_EQ(DecompressBuffer(2, packed.data(), packed_length, back.data(), &small), kCompressZlibFailure);
}

TEST(CompressionTest, PackedUnpackedSizeKeepsThePosition) {
  const Bytes packed = archive_builder::LzmaCompress(SampleData(70000));
  MemoryStream stream(kStreamRead, static_cast<int>(packed.size()), packed.data());
  // Position 9 lies inside the header, so the right answer shows that the header is found from the
  // start of the stream and the old position put back.
  stream.Seek(9, kSeekSet);
  EXPECT_EQ(GetPackedUnpackedSize(1, stream, static_cast<uint32_t>(packed.size())), 70000u);
  EXPECT_EQ(stream.Tell(), 9);
  // Stored data is as long unpacked as packed, so kind 0 returns the size it was given.
  EXPECT_EQ(GetPackedUnpackedSize(0, stream, 77), 77u);
  EXPECT_EQ(GetPackedUnpackedSize(2, stream, 77), 0u);
  // Only the low four bytes of the header's eight-byte size count.
  Bytes high = packed;
  // The header is one properties byte, four dictionary bytes and then the size from byte 5. Byte 9
  // is the fifth size byte, so setting it adds 2^32 to the stated size.
  high[5 + 4] = 0x01;
  MemoryStream high_stream(kStreamRead, static_cast<int>(high.size()), high.data());
  EXPECT_EQ(GetPackedUnpackedSize(1, high_stream, static_cast<uint32_t>(high.size())), 70000u);
}

TEST(CompressionTest, StoredCopyChecksTheDestination) {
  const Bytes source = SampleData(32);
  MemoryStream stream(kStreamRead, 32, source.data());
  Bytes destination(16, 0xEE);
  uint32_t size = 16;
  // The capacity is checked before anything is read, so the stream stays at 0 and can serve the
  // next copy.
  EXPECT_EQ(DecompressFromStream(0, stream, 32, destination.data(), &size), kCompressDestinationTooSmall);
  EXPECT_EQ(destination, Bytes(16, 0xEE));
  EXPECT_EQ(stream.Tell(), 0);
  Bytes large(40);
  size = 40;
  EXPECT_EQ(DecompressFromStream(0, stream, 32, large.data(), &size), kCompressOk);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(Bytes(large.begin(), large.begin() + 32), source);
  EXPECT_EQ(DecompressFromStream(2, stream, 32, large.data(), &size), kCompressOk);  // reads nothing
  EXPECT_EQ(DecompressFromStream(5, stream, 32, large.data(), &size), kCompressUnsupported);
}

TEST(CompressionTest, LzmaDecodesThroughManyInputBlocks) {
  const Bytes source = SampleData(300000);
  const Bytes packed = archive_builder::LzmaCompress(source);
  // Without this the blob might fit in one block and the refilling of the input would go untested.
  ASSERT_GT(packed.size(), 3u * kLzmaInputBlockSize);
  MemoryStream stream(kStreamRead, static_cast<int>(packed.size()), packed.data());
  Bytes out(source.size());
  uint32_t size = static_cast<uint32_t>(out.size());
  ASSERT_EQ(DecompressFromStream(1, stream, static_cast<uint32_t>(packed.size()), out.data(), &size), kCompressOk);
  EXPECT_EQ(size, source.size());
  EXPECT_EQ(out, source);

  // A blob followed by other bytes (the next blob of an archive) is read no further than its own size.
  Bytes followed = packed;
  followed.insert(followed.end(), 3 * kLzmaInputBlockSize, 0x5A);
  MemoryStream joined(kStreamRead, static_cast<int>(followed.size()), followed.data());
  size = static_cast<uint32_t>(out.size());
  ASSERT_EQ(DecompressFromStream(1, joined, static_cast<uint32_t>(packed.size()), out.data(), &size), kCompressOk);
  EXPECT_EQ(out, source);
  // A decoder that filled whole blocks without regard to the packed size would run on into the
  // 0x5A bytes.
  EXPECT_LE(joined.Tell(), static_cast<int>(packed.size()));
}

TEST(CompressionTest, LzmaDictionaryIsBoundedByTheOutput) {
  const Bytes source = SampleData(5000);
  Bytes packed = archive_builder::LzmaCompress(source);
  // The dictionary size does not alter the compressed data behind it, so the 5000 bytes must still
  // decode.
  for (int i = 1; i <= 4; ++i) packed[i] = 0xFF;  // a 4 GiB dictionary in the header
  MemoryStream stream(kStreamRead, static_cast<int>(packed.size()), packed.data());
  Bytes out(source.size());
  uint32_t size = static_cast<uint32_t>(out.size());
  ASSERT_EQ(LzmaDecodeFromStream(stream, static_cast<uint32_t>(packed.size()), out.data(), &size), kCompressOk);
  EXPECT_EQ(out, source);
}

TEST(CompressionTest, LzmaFailuresAreReported) {
  const Bytes source = SampleData(50000);
  const Bytes packed = archive_builder::LzmaCompress(source);
  Bytes corrupt = packed;
  // Starting at 40 keeps the 13-byte header intact, so the failure has to come from the data.
  for (size_t i = 40; i < corrupt.size(); i += 97) corrupt[i] ^= 0x5A;
  Bytes bad_properties = packed;
  bad_properties[0] = 0xFF;  // lc/lp/pb out of range
  struct Case {
    const char* what;
    const Bytes* bytes;
    uint32_t packed_size;  // as the caller states it
    uint32_t wanted;
  };
  // Each row breaks one link between the stated sizes and the data: 50001 asks for one byte more
  // than was packed, and 12 is one byte less than a header.
  const Case cases[] = {
      {"data ends early", &packed, static_cast<uint32_t>(packed.size() / 2), 50000},
      {"stream shorter than the stated size", &packed, static_cast<uint32_t>(packed.size() + 500), 60000},
      {"decodes short of the destination", &packed, static_cast<uint32_t>(packed.size()), 50001},
      {"corrupt data", &corrupt, static_cast<uint32_t>(corrupt.size()), 50000},
      {"bad properties", &bad_properties, static_cast<uint32_t>(packed.size()), 50000},
      {"no header", &packed, 12, 50000},
  };
  for (const Case& c : cases) {
    // The stream holds no more than the real bytes, even where the stated size is 500 larger.
    const int available = static_cast<int>(std::min<size_t>(c.bytes->size(), c.packed_size));
    MemoryStream stream(kStreamRead, available, c.bytes->data());
    Bytes out(c.wanted);
    uint32_t size = c.wanted;
    EXPECT_EQ(LzmaDecodeFromStream(stream, c.packed_size, out.data(), &size), kCompressLzmaFailure) << c.what;
    EXPECT_EQ(size, c.wanted) << c.what;
  }
}

}  // namespace
