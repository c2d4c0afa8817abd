/*
 * Switches a level-end trigger and a checkpoint trigger on and off and checks what each reports.
 * The reports arrive through hooks the tests install: a listener that collects delays, and a byte
 * that a checkpoint request sets to 1. The triggers work from the world's player or progress
 * record, which are locals here, so each test detaches its own before returning.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/character/character.h"
#include "game/character/level_end_request.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/objects/level_end_trigger.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class RecordingLevelEnd : public LevelEndListener {
 public:
  void SelectArchiveFileBySetting(uint8_t, int32_t delay_ms, uint8_t) override { delays.push_back(delay_ms); }
  std::vector<int32_t> delays;
};

class NamedTriggerTest : public ObjectWorldTest {
 protected:
  void TearDown() override {
    // Both hooks can still point at locals of the finished test body, so they are cleared before
    // the base class tears down.
    SetLevelEndListener(nullptr);
    SetCheckpointRequest(nullptr);
    ObjectWorldTest::TearDown();
  }
};

TEST_F(NamedTriggerTest, TheLevelEndTriggerCompletesTheLevelEachTimeItIsSwitchedOn) {
  auto* trigger = new LevelEndTrigger(world_.get());
  ASSERT_TRUE(level().AddEntity(trigger));
  EXPECT_EQ(trigger->typeCode, kLevelEndTriggerTypeCode);
  EXPECT_STREQ(trigger->name, guest_data::kLevelEndTriggerName);
  Finish(room_a_);
  EXPECT_EQ(world_->FindEntityByName(guest_data::kLevelEndTriggerName), trigger);
  RecordingLevelEnd listener;
  SetLevelEndListener(&listener);
  // No player: nothing ends, nothing is read through a null player.
  trigger->SetOn(1);
  EXPECT_TRUE(listener.delays.empty());
  Character player(4, world_.get());
  world_->player = &player;
  trigger->SetOn(0);
  EXPECT_TRUE(listener.delays.empty());
  trigger->SetOn(1);
  // No switch-off comes between these two calls, yet each one counts, hence two zero delays below.
  trigger->SetOn(1);
  EXPECT_EQ(listener.delays, (std::vector<int32_t>{0, 0}));
  world_->player = nullptr;
}

TEST_F(NamedTriggerTest, TheCheckpointTriggerAsksForACheckpointOnlyInTheModesThatKeepOne) {
  ProgressData progress;
  uint8_t request = 0;
  SetCheckpointRequest(&request);
  // The mode is the record's saved slot; the header word (the row the run continues at) never decides, so
  // each case gives it a value that would decide the other way.
  const struct {
    bool has_progress;
    int32_t mode;
    uint32_t header_word;
    uint8_t on;
    uint8_t requested;
  } cases[] = {{true, 0, 3, 1, 1},  {true, -1, 5, 1, 1},  {true, 1, 0, 1, 0}, {true, 2, 0, 1, 0},
               {false, 0, 0, 1, 0}, {true, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    CheckpointTrigger trigger(world_.get());
    EXPECT_EQ(trigger.typeCode, kCheckpointTriggerTypeCode);
    EXPECT_STREQ(trigger.name, guest_data::kCheckpointTriggerName);
    // Slots 0 and -1 ask for a checkpoint, 1 and 2 do not: slot -1 with header word 5 expects 1,
    // slot 1 with header word 0 expects 0.
    progress.saved_slot = c.mode;
    progress.header_word = c.header_word;
    world_->progress = c.has_progress ? &progress : nullptr;
    // The first two cases leave 1 here, which the third would otherwise read as its own request.
    request = 0;
    trigger.SetOn(c.on);
    // As a plain uint8_t the switch value would print as a character, not a number.
    EXPECT_EQ(request, c.requested) << c.mode << " " << c.header_word << " " << int{c.on};
  }
  world_->progress = nullptr;
}

}  // namespace
}  // namespace object_test
