/*
 * Checks when positioned looping sounds start, move and stop as the camera changes region. Sources
 * come from records or from the constructor, Finish puts the camera in a region, and each Step
 * lets them react. An independent source stops its sound on leaving, while a shared one can pass
 * its slot to another source of the same sound. The tests keep the slot pointer themselves,
 * because a source clears its own when it lets go.
 */
#include "game/world/objects/ambient_sound_source.h"

#include <gtest/gtest.h>

#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

constexpr int32_t kHum = 25;  // a looping sound of the sample set

class AmbientSoundTest : public ObjectWorldTest {
 protected:
  // The sound number and then the scale follow the box in the record. The scale is 16.16 fixed
  // point, so 0x30000 arrives in the slot as 3.0; a sound of -1 plays nothing.
  AmbientSoundSource* MakeSource(int32_t code, int32_t bx, int32_t sound, int32_t scale = 0x30000) {
    Bytes record = level_files::RecordBytes(Box("source", bx, kUnit));
    object_files::PutSigned(record, sound);
    object_files::PutSigned(record, scale);
    return Add<AmbientSoundSource>(code, record);
  }
  int Stops(int32_t sound) {
    // Stops are carried out on the audio thread, so it must be drained before the cues are
    // counted. Sound 25 is the cue "sound_025", and the sum covers the whole test so far.
    sound_test::Drain(sound_->audio_thread());
    int stops = 0;
    for (const auto& cue : sdk::audio::control::Cues())
      if (cue.name == "sound_0" + std::to_string(sound)) stops += cue.stop_calls;
    return stops;
  }
};

TEST_F(AmbientSoundTest, AnIndependentSourcePlaysWhileTheCameraIsInItsRegionAndStopsAtOnceAfter) {
  AmbientSoundSource* source = MakeSource(kAmbientSoundTypeCode, 2 * kUnit, kHum);
  AmbientSoundSource* silent = MakeSource(kAmbientSoundTypeCode, 3 * kUnit, -1);
  Finish(room_a_);
  Step();
  ASSERT_NE(source->playingSound, nullptr);
  SoundSlot* slot = source->playingSound;
  EXPECT_EQ(slot->keep_count, 1);
  EXPECT_FLOAT_EQ(slot->position[0], 2.0f);
  EXPECT_FLOAT_EQ(slot->position[1], 1.0f);
  EXPECT_FLOAT_EQ(slot->distance_scale, 3.0f);
  EXPECT_EQ(silent->playingSound, nullptr);
  Step(3);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kHum});  // started once

  world_->camera->region = room_b_;
  Step();
  EXPECT_EQ(source->playingSound, nullptr);
  EXPECT_EQ(source->stopCountdown, -1);
  EXPECT_EQ(slot->keep_count, 0);
  EXPECT_EQ(Stops(kHum), 1);
  // Back in the region: a new sound starts.
  world_->camera->region = room_a_;
  Step();
  EXPECT_NE(source->playingSound, nullptr);
  // Sounds() gives only the starts since its last call, so this one entry is the restart.
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kHum});
}

TEST_F(AmbientSoundTest, SharedSourcesHandTheirSoundAcrossTheRegionBorder) {
  AmbientSoundSource* a = MakeSource(kSharedAmbientSoundTypeCode, 2 * kUnit, kHum);
  AmbientSoundSource* b = MakeSource(kSharedAmbientSoundTypeCode, 10 * kUnit, kHum, 0x50000);
  Finish(room_a_);
  Step();
  SoundSlot* slot = a->playingSound;
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(b->playingSound, nullptr);
  // Discards the first start, so that the empty list further down proves the handover started
  // nothing.
  Sounds();

  world_->camera->region = room_b_;
  Step();
  EXPECT_EQ(b->playingSound, slot);
  EXPECT_EQ(a->playingSound, nullptr);
  EXPECT_EQ(a->stopCountdown, -1);
  EXPECT_EQ(slot->keep_count, 1);
  EXPECT_FLOAT_EQ(slot->position[0], 10.0f);
  EXPECT_FLOAT_EQ(slot->distance_scale, 5.0f);
  // Extra steps give a late stop by the old owner time to show; it would silence the slot that b
  // now holds.
  Step(5);
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(Stops(kHum), 0);
  // Leaving to a region without a source: the shared source waits one step more than an independent one.
  world_->camera->region = nullptr;
  Step();
  EXPECT_EQ(b->playingSound, slot);
  Step();
  EXPECT_EQ(b->playingSound, nullptr);
  EXPECT_EQ(slot->keep_count, 0);
  EXPECT_EQ(Stops(kHum), 1);
}

// The same layout as the shared case, but b starts a sound of its own in the step in which a
// stops.
TEST_F(AmbientSoundTest, IndependentSourcesOfOneSoundStopAndStartAgain) {
  AmbientSoundSource* a = MakeSource(kAmbientSoundTypeCode, 2 * kUnit, kHum);
  AmbientSoundSource* b = MakeSource(kAmbientSoundTypeCode, 10 * kUnit, kHum);
  Finish(room_a_);
  Step();
  Sounds();
  world_->camera->region = room_b_;
  Step();
  EXPECT_EQ(a->playingSound, nullptr);
  EXPECT_NE(b->playingSound, nullptr);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kHum});
  EXPECT_EQ(Stops(kHum), 1);
}

TEST_F(AmbientSoundTest, AnotherObjectsSourceAndTheEndOfTheLevelStopTheSound) {
  // The level destroys this source later, so it must come from new. The scale 0x1C0000 is 28.0.
  auto* placed = new AmbientSoundSource(world_.get(), kHum, 3 * kUnit, 2 * kUnit, 0x1C0000);
  ASSERT_TRUE(level().AddEntity(placed));
  EXPECT_EQ(placed->typeCode, kAmbientSoundTypeCode);
  Finish(room_a_);
  Step();
  SoundSlot* slot = placed->playingSound;
  ASSERT_NE(slot, nullptr);
  EXPECT_FLOAT_EQ(slot->position[0], 3.0f);
  EXPECT_FLOAT_EQ(slot->distance_scale, 28.0f);
  // No step follows: destruction itself releases the slot and stops the cue. From here on only the
  // slot may be read, not the source.
  level().DestroyEntities();
  EXPECT_EQ(slot->keep_count, 0);
  EXPECT_EQ(Stops(kHum), 1);
}

}  // namespace
}  // namespace object_test
