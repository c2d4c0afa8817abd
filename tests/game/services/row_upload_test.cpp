/*
 * Tests how the blobs in a ProgressData record's rows travel to and from online storage, and the
 * presence values set for the player. The upload cases fill rows through SetBlob, call
 * PublishRowUpload, then check the stored item and the record's uploaded_rows, where bit n stands
 * for row n. One publish packs a row and its partner into a single big-endian packet: a 16-byte
 * name, two part lengths, then the parts, each made of an uncompressed size, two stats and a zlib
 * stream. Other cases cover downloads, item names and packets that ReadRowPacket must refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/data/compression.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/row_upload.h"
#include "game/services/row_upload_packet.h"
#include "game/services/storage_support.h"
#include "tests/game/services/online_fixture.h"

namespace k = quor::kernel;
namespace online = sdk::online;
using namespace LiveServices;

namespace {

// The id is padded to 16 hex digits, so 0x0009000000000C00 becomes 0009000000000c00 and the path
// length depends on the name alone. The fixed part takes 25 characters, and snprintf would cut a
// name that overran the 64-byte buffer.
std::u16string ItemPath(uint64_t xuid, const char* name) {
  char text[64];
  std::snprintf(text, sizeof text, "/user/%016llx/3/%s", static_cast<unsigned long long>(xuid), name);
  return std::u16string(text, text + std::strlen(text));
}

// Reads four bytes with no bounds check, so at + 3 must lie inside the vector. The top bytes are
// widened before the shift because a byte of 0x80 or more, promoted to int, would be shifted into
// the sign bit.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

class RowUploadTest : public test_support::OnlineFixture {
 protected:
  // Passes false as the last argument so that setting the blob does not publish it; the tests call
  // PublishRowUpload themselves. The stats are derived from the row, 1001 and 2001 for row 1, so a
  // part in a packet can be traced back to its row.
  void SetBlob(int row, const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(GameOperatorNew(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    record_.SetRowBlob(row, block, static_cast<int32_t>(bytes.size()), false);
    record_.SetStat(row, 0, 1000 + row);
    record_.SetStat(row, 1, 2000 + row);
  }
  static std::vector<uint8_t> Text(const std::string& text, int times) {
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  static size_t Uploads() {
    size_t n = 0;
    for (const auto& call : online::RecordedCalls()) n += call.call == "StorageUpload";
    return n;
  }
  ProgressData record_;
};

TEST_F(RowUploadTest, ThePacketsBytesAndItsRoundTrip) {
  const std::vector<uint8_t> lower = Text("checkpoint one ", 40), higher = Text("second ", 90);
  SetBlob(1, lower);
  SetBlob(3, higher);
  // Only row 3 is named here, yet row 1 goes along as its partner, which is why bits 1 and 3 are
  // both set afterwards.
  PublishRowUpload(record_, 3);
  EXPECT_EQ(record_.uploaded_rows, 0b1010u);
  const auto item = online::StoredItem(ItemPath(test_support::kPlayerXuid, "row00"));
  ASSERT_TRUE(item.has_value());
  const std::vector<uint8_t>& bytes = *item;
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Ayla");
  for (size_t i = 4; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The part lengths follow the 16-byte name and count each part's own 12 bytes of size and stats
  // as well as its stream. The header's 24 bytes plus both lengths must therefore give the whole
  // item.
  const uint32_t length1 = BigEndianAt(bytes, 16), length2 = BigEndianAt(bytes, 20);
  ASSERT_EQ(24u + length1 + length2, bytes.size());
  EXPECT_EQ(BigEndianAt(bytes, 24), lower.size());
  EXPECT_EQ(BigEndianAt(bytes, 28), 1001u);
  EXPECT_EQ(BigEndianAt(bytes, 32), 2001u);
  EXPECT_EQ(bytes[36], 0x78);  // a zlib stream
  EXPECT_EQ(BigEndianAt(bytes, 24 + length1), higher.size());
  EXPECT_EQ(BigEndianAt(bytes, 24 + length1 + 4), 1003u);

  const auto packet = ReadRowPacket(bytes.data(), bytes.size(), ProgressData::kMaxBlobBytes);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(packet->user_name, "Ayla");
  ASSERT_TRUE(packet->lower && packet->higher);
  EXPECT_EQ(InflateRowPart(*packet->lower), lower);
  EXPECT_EQ(InflateRowPart(*packet->higher), higher);
  // Reading keeps each part's compressed bytes as they were, so building again from the result
  // gives back the identical packet.
  EXPECT_EQ(BuildRowPacket(*packet), bytes);

  // The partner publishes the same packet.
  online::ClearRecordedCalls();
  PublishRowUpload(record_, 1);
  EXPECT_EQ(online::StoredItem(ItemPath(test_support::kPlayerXuid, "row00")), item);
}

TEST_F(RowUploadTest, RowsWithoutAPartnerAndPlayersNotOnlineSendNothing) {
  for (int row = 0; row < kRowCount; ++row) SetBlob(row, Text("x", 100));
  // The pattern has set and clear bits among the rows published below, for example bit 11 set and
  // bit 0 clear, so a stray change in either direction would show.
  record_.uploaded_rows = 0x5A5A5A;
  for (int row : {0, 2, 5, 8, 11, 13, 17, 21, 22}) PublishRowUpload(record_, row);
  EXPECT_EQ(Uploads(), 0u);
  EXPECT_EQ(record_.uploaded_rows, 0x5A5A5Au);
  k::SetUserSignin(0, kXamUserSignedInLocally);
  PumpAll();
  // Row 4 does have a partner, row 6, so here it is the local sign-in alone that holds the upload
  // back.
  PublishRowUpload(record_, 4);
  EXPECT_EQ(Uploads(), 0u);
  EXPECT_EQ(record_.uploaded_rows, 0x5A5A5Au);
}

TEST_F(RowUploadTest, OnlyThePartsThatWentGainTheirBits) {
  // Row 4 has no blob; row 7's compressed form reaches its limit.
  std::mt19937 random(7);
  // Random bytes barely shrink under zlib, so 64 bytes more than the limit keeps the compressed
  // form from falling below it.
  std::vector<uint8_t> noise(guest_data::kRowUploadLimits[7] + 64);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  SetBlob(6, Text("six ", 50));
  SetBlob(7, noise);
  SetBlob(9, Text("nine ", 50));
  // The bits of the rows that cannot go start out set, so the checks below show that a publish
  // clears a stale bit and does not merely leave it unset.
  record_.uploaded_rows = (1u << 4) | (1u << 6) | (1u << 7) | (1u << 9);
  PublishRowUpload(record_, 6);
  EXPECT_EQ(record_.uploaded_rows & ((1u << 4) | (1u << 6)), 1u << 6);
  const auto packet = online::StoredItem(ItemPath(test_support::kPlayerXuid, "row02"));
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(BigEndianAt(*packet, 16), 0u);
  // The row being published is itself the one too large to send. Its partner, row 9, still goes,
  // in a packet whose lower part is empty.
  PublishRowUpload(record_, 7);
  EXPECT_EQ(record_.uploaded_rows & ((1u << 7) | (1u << 9)), 1u << 9);
  const auto second = ReadRowPacket(online::StoredItem(ItemPath(test_support::kPlayerXuid, "row03"))->data(),
                                    online::StoredItem(ItemPath(test_support::kPlayerXuid, "row03"))->size(),
                                    ProgressData::kMaxBlobBytes);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->lower.has_value());
  EXPECT_TRUE(second->higher.has_value());
}

TEST_F(RowUploadTest, ABlobGoesOnlyWhileItsCompressedFormIsBelowTheLimit) {
  const uint32_t limit = guest_data::kRowUploadLimits[7];
  std::mt19937 random(11);
  std::vector<uint8_t> noise(limit);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  // CompressBuffer takes the output capacity in length and replaces it with the number of bytes
  // written, so the value returned is the compressed size of the first n noise bytes.
  auto compressed = [&](size_t n) {
    std::vector<uint8_t> out(GetCompressBound(kCompressionZlib, static_cast<uint32_t>(n)));
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(CompressBuffer(kCompressionZlib, noise.data(), static_cast<uint32_t>(n), out.data(), &length), kCompressOk);
    return length;
  };
  // Noise does not compress: its compressed form grows with its length, a few bytes over it.
  size_t at = limit - (compressed(limit) - limit);
  // The first guess takes the overhead measured at the full length off the limit: if limit bytes
  // grew by 11, it starts at limit - 11. The loop then moves one byte at a time until the
  // compressed size equals the limit. Adding -1 to the unsigned at wraps round and so subtracts 1.
  for (int tries = 0; tries < 64 && compressed(at) != limit; ++tries) at += compressed(at) < limit ? 1 : -1;
  ASSERT_EQ(compressed(at), limit);
  const size_t below = at - 1;
  const uint32_t below_length = compressed(below);
  ASSERT_LT(below_length, limit);
  for (const auto& [size, sent] : {std::pair{below, true}, std::pair{at, false}}) {
    SCOPED_TRACE(size);
    SetBlob(7, std::vector<uint8_t>(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(size)));
    SetBlob(9, Text("nine ", 50));
    record_.uploaded_rows = 0;
    PublishRowUpload(record_, 7);
    EXPECT_EQ((record_.uploaded_rows & (1u << 7)) != 0, sent);
    const auto item = online::StoredItem(ItemPath(test_support::kPlayerXuid, "row03"));
    ASSERT_TRUE(item.has_value());
    // A part that was sent has 12 bytes of size and stats before its stream; one that was left out
    // has length 0.
    EXPECT_EQ(BigEndianAt(*item, 16), sent ? below_length + 12 : 0u);
  }
}

TEST_F(RowUploadTest, AFailedOrStalledUploadKeepsTheOldItemAndClearsTheBits) {
  const std::u16string path = ItemPath(test_support::kPlayerXuid, "row00");
  ASSERT_TRUE(online::PutStoredItem(path, test_support::kPlayerXuid, {1, 2, 3}));
  SetBlob(1, Text("one ", 20));
  SetBlob(3, Text("three ", 20));
  record_.uploaded_rows = 0b1010;
  online::FailNextCall("StorageUpload", 0x80151006u);
  PublishRowUpload(record_, 1);
  EXPECT_EQ(record_.uploaded_rows, 0u);
  EXPECT_EQ(online::StoredItem(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(GetUploadProgress(), kTransferFailed);

  // Stalled, the wait ends at its deadline, also when the 32-bit tick wraps during it.
  for (const uint32_t start : {1000u, 0xFFFFFFFFu - 500}) {
    SCOPED_TRACE(start);
    online::StallRequests(true);
    online::SetTransferPercent(40);
    // PublishRowUpload blocks until the transfer ends or the deadline passes, so the clock has to
    // advance while the call is still running.
    const uint32_t took = test_support::WithClockRunning([this] { PublishRowUpload(record_, 1); }, start);
    EXPECT_GE(took, guest_data::kRowUploadDeadlineMs);
    EXPECT_LT(took, 2 * guest_data::kRowUploadDeadlineMs);
    EXPECT_EQ(record_.uploaded_rows, 0u);
    EXPECT_EQ(online::PendingRequests(), 0u);  // cancelled, not left to write later
    online::CompleteRequests();
    EXPECT_EQ(online::StoredItem(path), (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST_F(RowUploadTest, ThePublishSeamOfTheProgressRecordUploads) {
  InstallRowUpload();
  // Row 14 is set without publishing; the upload starts when its partner, row 15, is set with
  // true, and then carries both.
  SetBlob(14, Text("fourteen ", 10));
  auto* block = static_cast<uint8_t*>(GameOperatorNew(5));
  std::memcpy(block, "hello", 5);
  record_.SetRowBlob(15, block, 5, true);
  // The publisher is shared by all records, so it is removed before later tests set their blobs.
  SetRowPublisher(nullptr);
  EXPECT_EQ(record_.uploaded_rows, (1u << 14) | (1u << 15));
  EXPECT_TRUE(online::StoredItem(ItemPath(test_support::kPlayerXuid, "row07")).has_value());
}

TEST_F(RowUploadTest, DownloadAndSizeOfAnotherPlayersRow) {
  const uint64_t rival = 0x0009000000000C00ull;
  // The stream bytes 9, 9 are no zlib data, which does not matter: a download moves the packet as
  // it is and inflates nothing.
  const std::vector<uint8_t> stored = BuildRowPacket(RowPacket{"Rival", RowPacketPart{3, 1, 2, {9, 9}}, std::nullopt});
  ASSERT_TRUE(online::PutStoredItem(ItemPath(rival, "row05"), rival, stored));
  EXPECT_EQ(QueryRowDataSize(10, rival), stored.size());
  EXPECT_EQ(gLastStatus.load(), 0u);
  EXPECT_EQ(QueryRowDataSize(12, rival), 0u);  // nothing stored there
  EXPECT_NE(gLastStatus.load(), 0u);

  std::vector<uint8_t> buffer(stored.size());
  const uint32_t size = static_cast<uint32_t>(buffer.size());
  online::StallRequests(true);
  // Rows 10 and 11 both halve to 5 and reach the same item. The buffer is filled only when the
  // stalled request completes, so it has to outlive the request.
  StartRowDataDownload(buffer.data(), &size, 11, rival);
  online::SetTransferPercent(30);
  EXPECT_EQ(GetTransferProgress(), 30);
  online::CompleteRequests();
  EXPECT_EQ(GetTransferProgress(), 100);
  EXPECT_EQ(gLastStatus.load(), 0u);
  EXPECT_EQ(buffer, stored);
  // Uploads go only to the player's own storage: nothing here writes the rival's item.
  EXPECT_EQ(online::StoredItem(ItemPath(rival, "row05")), stored);
}

// RowItemName halves the row it is given: 6 and 7 give row03, 8 gives row04. An upload is named
// after the lower row of its pair, so publishing row 6, whose partner is row 4, writes row02.
TEST_F(RowUploadTest, ItemNamesPairRows) {
  EXPECT_STREQ(RowItemName(6), RowItemName(7));
  EXPECT_STREQ(RowItemName(6), "row03");
  EXPECT_STREQ(RowItemName(8), "row04");
  EXPECT_EQ(GetUploadProgress(), 100);  // nothing ever started
}

TEST_F(RowUploadTest, PresenceInTheMenusAndInALevel) {
  const int32_t menus = -1;
  // With a level of -1 the minutes and the mode are not needed and may be null. Context 0, which
  // carries the level, then stays without a value.
  SetPresence(&menus, nullptr, nullptr);
  EXPECT_EQ(k::UserContext(0, 0x8001), 1u);
  EXPECT_FALSE(k::UserContext(0, 0).has_value());
  const int32_t level = 3;
  const uint32_t minutes = 12, mode = 2;
  SetPresence(&level, &minutes, &mode);
  EXPECT_EQ(k::UserContext(0, 0x8001), 0u);
  EXPECT_EQ(k::UserContext(0, 0), guest_data::kLevelContexts[3]);
  EXPECT_EQ(k::UserContext(0, 1), 2u);
  const auto property = k::UserProperty(0, 0x10000003);
  ASSERT_TRUE(property.has_value());
  uint32_t value = 0;
  ASSERT_EQ(property->size(), 4u);
  std::memcpy(&value, property->data(), 4);
  EXPECT_EQ(value, 12u);
}

TEST(RowUploadPacket, MalformedPacketsAreRefused) {
  // This packet has 49 bytes: 24 of header, a 13-byte part and a 12-byte part with an empty
  // stream. Each case below starts from it.
  const std::vector<uint8_t> good = BuildRowPacket(RowPacket{"A", RowPacketPart{4, 0, 0, {1}}, RowPacketPart{5, 0, 0, {}}});
  ASSERT_TRUE(ReadRowPacket(good.data(), good.size(), 100).has_value());
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    size_t size;
  };
  // Byte 19 is the low byte of the first part's length, 13 when intact; 5 would make 24 + 5 + 12 =
  // 41 bytes instead of 49. Byte 24 is the high byte of the uncompressed size, so 0x7F puts it far
  // over the maximum of 100. Writing 'A' at 0 changes nothing, leaving the size as the only fault
  // in those cases.
  const Case cases[] = {
      {"short header", 0, 'A', 20},
      {"length past the end", 19, 0xFF, good.size()},
      {"lengths that disagree with the size", 19, 5, good.size()},
      {"uncompressed size too large", 24, 0x7F, good.size()},
      {"cut short", 0, 'A', good.size() - 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(ReadRowPacket(bad.data(), c.size, 100).has_value()) << c.name;
  }
  EXPECT_FALSE(InflateRowPart(RowPacketPart{10, 0, 0, {1, 2, 3}}).has_value());
}

}  // namespace
