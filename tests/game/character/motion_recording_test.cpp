// Motion recordings: the sample coding, recording a character and replaying it on the companion, and the
// recording kept in the progress save.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/character/motion_recording.h"
#include "game/character/recorded_frame.h"
#include "game/data/memory_stream.h"
#include "game/render/model/animated_model.h"
#include "game/services/progress_data.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

// Follows recorded motion through its stages: single frames through the coder, whole runs from a
// recording player to a replaying companion, and the recorded bytes through the progress save.
// Coding is relative, so encoder and decoder each carry a previous frame and a last time delta,
// and the two must advance in step. RecordPath feeds a player's auxiliary state and lists the
// samples expected; Replay reads the saved stream through the companion's owned controller and
// lists the places reached, so both lists compare directly. The other tests cover cut and
// oversized input and the passing of controllers between holders.
TEST(RecordedFrameTest, SamplesDecodeToTheFramesThatWereCoded) {
  const std::vector<RecordedFrame> frames = {
      {0, 0, 1, 0, 0, 1, 0},
      {0, 0, 1, 0, 0, 1, 0},                    // nothing changed: the mask alone
      {3, 4, 1, 0x100, -0x200, 1, 0},           // small deltas
      {3, 8, -1, 0x100, -0x200, 0, 1},          // the state byte; the time delta repeats
      {3, 12, -1, 0x40000, 0x7FFFFFF0, 0, 1},   // coordinates too far for a delta
      {7, 900, 1, 0x40000 + 32766, 0x7FFFFFF0 - 32766, 1, 0},  // a time jump; the widest deltas
      {7, 800, 1, -5, 5, 1, 0},                 // back in time
      {255, 801, 1, -5, 5, 1, 1},
  };
  RecordedFrame coded_previous;
  // The decoder's history is built from its own output, not from the encoder's frames, so a wrong
  // value carries on into later frames and shows there as well.
  RecordedFrame decoded_previous;
  int32_t coded_delta = 0;
  int32_t decoded_delta = 0;
  uint8_t bytes[kLongestSample];
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const int32_t n = EncodeRecordedFrame(frames[i], coded_previous, &coded_delta, bytes, kLongestSample);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, kLongestSample);
    RecordedFrame decoded;
    // The decoder gets exactly the n bytes written as its room and must use them all; a mismatch
    // in length would put every later sample of a recording out of place.
    EXPECT_EQ(DecodeRecordedFrame(&decoded, decoded_previous, &decoded_delta, bytes, n), n);
    EXPECT_EQ(decoded, frames[i]);
    coded_previous = frames[i];
    decoded_previous = decoded;
  }
  // An unchanged frame is one byte; the longest is the mask, state, animation, time and both absolutes.
  int32_t fresh = 0;
  EXPECT_EQ(EncodeRecordedFrame(frames[1], frames[1], &fresh, bytes, kLongestSample), 1);
  EXPECT_EQ(EncodeRecordedFrame({9, 500, -1, 0x7FFF0000, -0x7FFF0000, 1, 1}, {}, &fresh, bytes, kLongestSample),
            kLongestSample);
}

TEST(RecordedFrameTest, ACutSampleReadsNoFurtherThanItsRoom) {
  uint8_t bytes[kLongestSample + 4];
  // Gives the bytes behind the sample a known value, so the result doesn't depend on what was in
  // memory.
  std::memset(bytes, 0xEE, sizeof bytes);
  int32_t delta = 0;
  const int32_t n = EncodeRecordedFrame({9, 500, -1, 0x7FFF0000, -0x7FFF0000, 1, 1}, {}, &delta, bytes, kLongestSample);
  // Tries each cut from no bytes at all to one short of the whole sample. Only the reported length
  // is checked, since a cut sample has no defined frame.
  for (int32_t room = 0; room < n; ++room) {
    SCOPED_TRACE(room);
    RecordedFrame frame;
    int32_t last = 0;
    const int32_t read = DecodeRecordedFrame(&frame, {}, &last, bytes, room);
    EXPECT_LE(read, room);
  }
}

TEST(RecordedFrameTest, ASavedCountMustFitTheLargestRecordingAndTheBytes) {
  struct Case {
    uint32_t count;
    int32_t bytes_after;
    int32_t length;
  };
  // The length is the count itself when that many bytes follow it, otherwise -1: 5 with 5 bytes
  // gives 5, 5 with 4 bytes gives -1. One above the capacity is refused even though all its bytes
  // are present.
  const Case cases[] = {{0, 0, 0},
                        {5, 5, 5},
                        {5, 4, -1},
                        {kRecordingCapacity, kRecordingCapacity, kRecordingCapacity},
                        {kRecordingCapacity + 1, kRecordingCapacity + 1, -1},
                        {0xFFFFFFFF, 16, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<uint8_t> data(4 + static_cast<size_t>(c.bytes_after));
    // The count is stored low byte first, so 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(c.count >> (8 * i));
    EXPECT_EQ(SavedRecordingLength(data.data(), static_cast<int32_t>(data.size())), c.length);
  }
  // Three bytes can't hold the four-byte count, so there is nothing to read a length from.
  const uint8_t three[3] = {0, 0, 0};
  EXPECT_EQ(SavedRecordingLength(three, 3), -1);
}

class MotionRecordingTest : public CharacterTest {
 protected:
  struct Sample {
    int32_t x, y, facing, animation;
    // Lets EXPECT_EQ and std::equal compare whole samples.
    bool operator==(const Sample&) const = default;
  };

  // The player records `steps` steps along a path that walks, turns, leaps and changes its animation;
  // the samples it was at on each recorded (fourth) step.
  std::vector<Sample> RecordPath(Character& player, int steps, int32_t leap = 0) {
    player.CreateAuxState(kRecordingCapacity);
    std::vector<Sample> samples;
    const int32_t walk = player.model->FindAnimation("Walk");
    const int32_t turn = player.model->FindAnimation("Turn");
    player.model->PlayAnimation(walk, 0, true);
    for (int i = 0; i < steps; ++i) {
      // Animation and facing change together at step 300, where x also turns back: the factor of
      // 0x800 runs 299, 300, 299.
      if (i == 300) player.model->PlayAnimation(turn, 0, true);
      player.facing = i < 300 ? 1 : -1;
      // Samples fall on every fourth step and leaps on every eighth, so with a leap set every
      // other sample jumps out and the next one jumps back.
      player.drawX = 2 * kUnit + (i < 300 ? i : 600 - i) * 0x800 + (i % 8 == 0 ? leap : 0);
      // Rises by 0x1000 a step to 0x27000 at step 159, then drops to 0 in a single step.
      player.drawY = i >= 120 && i < 160 ? (i - 120) * 0x1000 : 0;
      player.model->Advance(1.0f / 60.0f);
      // Taken before StepAuxState, so the list holds the state which that step records.
      if (i % kRecordingStride == 0) samples.push_back({player.drawX, player.drawY, player.facing, player.model->currentAnimation});
      player.StepAuxState();
    }
    return samples;
  }

  // The companion replays the saved recording until it gives it up; its place on each fourth step.
  std::vector<Sample> Replay(Character& companion, MemoryStream& saved) {
    companion.CreateOwnedController(&saved);
    std::vector<Sample> samples;
    for (int i = 0; companion.link() != nullptr; ++i) {
      companion.link()->Apply(companion);
      // The call that gives the controller up brings no new place, so it must not add a sample.
      if (companion.link() == nullptr) break;
      if (i % kRecordingStride == 0) samples.push_back({companion.x, companion.y, companion.facing, companion.model->currentAnimation});
    }
    return samples;
  }
};

TEST_F(MotionRecordingTest, ARecordedRunReplaysToTheSamePlaces) {
  Character& player = Fresh();
  // Starts at 9.0 while the recording begins at 2.0, so a matching first place can only come from
  // the replay.
  Character& companion = Fresh({}, 9 * kUnit, 0, PlainRecord(), 14);
  const std::vector<Sample> recorded = RecordPath(player, 600);
  MemoryStream saved(kStreamReadWrite, 0x9000, nullptr);
  player.SaveAuxState(saved);
  // Writing leaves the stream behind the last byte; the replay has to read from the first.
  saved.Seek(0, 0);
  const std::vector<Sample> replayed = Replay(companion, saved);
  EXPECT_EQ(replayed, recorded);
  // Every sample read: the controller was given up.
  EXPECT_EQ(companion.ownedController, nullptr);
  // Running out of samples asks for the same action as SetController(nullptr) does in the last
  // test.
  EXPECT_EQ(companion.registry->GetPendingStateId(), 189);
}

TEST_F(MotionRecordingTest, TheLargestRecordingGoesThroughTheProgressSaveWhole) {
  Character& player = Fresh();
  Character& companion = Fresh({}, 9 * kUnit, 0, PlainRecord(), 14);
  // A leap on every other sample forces whole coordinates: the buffer fills long before the run ends.
  const std::vector<Sample> recorded = RecordPath(player, 40000, 0x100000);
  const auto* recording = dynamic_cast<const MotionRecording*>(player.auxState);
  ASSERT_NE(recording, nullptr);
  // Recording ends somewhere within the last kRecordingMargin bytes, because samples vary in
  // length and a full buffer needn't be filled to the byte.
  EXPECT_GE(recording->position, kRecordingCapacity - kRecordingMargin);
  EXPECT_LE(recording->position, kRecordingCapacity);

  ProgressData progress;
  ASSERT_TRUE(StorePlayerRecording(progress, 4, player, false));
  // The extra 4 bytes are the count in front of the samples.
  EXPECT_EQ(progress.RowBlobSize(4), 4 + recording->position);
  // The save's file and back.
  MemoryStream file(kStreamReadWrite, ProgressData::kFileCapacity, nullptr);
  progress.Write(file);
  file.Seek(0, 0);
  ProgressData loaded;
  ASSERT_TRUE(loaded.Read(file));
  // Must hold before the memcmp below, which takes its length from one side only.
  ASSERT_EQ(loaded.RowBlobSize(4), progress.RowBlobSize(4));
  EXPECT_EQ(std::memcmp(loaded.RowBlob(4), progress.RowBlob(4), static_cast<size_t>(progress.RowBlobSize(4))), 0);

  // Replays the blob that was loaded from the file, so the whole way through the save is covered.
  MemoryStream saved(kStreamRead, loaded.RowBlobSize(4), loaded.RowBlob(4));
  const std::vector<Sample> replayed = Replay(companion, saved);
  // The samples that fit, every one of them, and then no more.
  ASSERT_GT(replayed.size(), 5000u);
  // Also keeps std::equal inside `recorded`, as it reads as many elements there as `replayed` has.
  ASSERT_LT(replayed.size(), recorded.size());
  EXPECT_TRUE(std::equal(replayed.begin(), replayed.end(), recorded.begin()));
}

TEST_F(MotionRecordingTest, ASavedRecordingTooLargeMarksTheSaveCorruptAndPlaysNothing) {
  Character& companion = Fresh({}, 9 * kUnit, 0, PlainRecord(), 14);
  ProgressData progress;
  // The corrupt mark checked below is set on the world's progress data.
  world_->progress = &progress;
  struct Case {
    const char* what;
    uint32_t count;
    int32_t bytes_after;
  };
  const Case cases[] = {{"beyond the largest recording", kRecordingCapacity + 1, kRecordingCapacity + 1},
                        {"beyond the save's bytes", 40, 39},
                        {"a huge count", 0xFFFFFFF0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress.corrupt = 0;
    std::vector<uint8_t> data(4 + static_cast<size_t>(c.bytes_after), 0);
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(c.count >> (8 * i));
    MemoryStream saved(kStreamRead, static_cast<int>(data.size()), data.data());
    const int32_t x = companion.x;
    companion.CreateOwnedController(&saved);
    auto* recording = dynamic_cast<MotionRecording*>(companion.ownedController);
    ASSERT_NE(recording, nullptr);
    // The controller is created even for a refused recording, but holds no samples.
    EXPECT_EQ(recording->buffer, nullptr);
    EXPECT_EQ(progress.corrupt, 1);
    companion.link()->Apply(companion);
    EXPECT_EQ(companion.x, x);
    // The first Apply gives the empty controller up without moving the companion, so the next case
    // starts without one.
    EXPECT_EQ(companion.ownedController, nullptr);
  }
  // `progress` is a local, so the world must not keep its address.
  world_->progress = nullptr;
}

TEST_F(MotionRecordingTest, ControllersAndTheAuxiliaryStateChangeHands) {
  Character& player = Fresh();
  Character& companion = Fresh({}, 9 * kUnit, 0, PlainRecord(), 14);
  EXPECT_EQ(companion.HasAuxState(), 0);
  player.CreateAuxState(kRecordingCapacity);
  EXPECT_EQ(player.HasAuxState(), 1);
  // Taking hands the state to the caller and leaves the player without one.
  Controller* taken = player.TakeAuxState();
  EXPECT_EQ(player.HasAuxState(), 0);
  player.ReplaceAuxState(taken);  // the checkpoint gives it back: kept, not destroyed
  EXPECT_EQ(player.auxState, taken);

  companion.CreateOwnedController(nullptr);
  Controller* owned = companion.ownedController;
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(companion.link(), owned);
  EXPECT_EQ(companion.TakeOwnedController(), owned);
  EXPECT_EQ(companion.link(), owned);  // still followed until it gets another
  companion.SetController(owned);
  EXPECT_EQ(companion.ownedController, owned);
  // Getting a controller asks for 177 and shows the character; losing it asks for 189 and hides
  // it.
  EXPECT_EQ(companion.registry->GetPendingStateId(), 177);
  EXPECT_EQ(companion.visible, 1);
  companion.SetController(nullptr);
  EXPECT_EQ(companion.link(), nullptr);
  EXPECT_EQ(companion.registry->GetPendingStateId(), 189);
  EXPECT_EQ(companion.visible, 0);
  EXPECT_EQ(companion.shown, 0);
}

}  // namespace
}  // namespace character_test
