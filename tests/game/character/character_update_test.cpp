// The character's step: derived commands, sounds, countdowns, the exit region, the presented position and
// the idle flag.
#include <gtest/gtest.h>

#include <tuple>

#include "game/character/level_end_request.h"
#include "game/framework/engine.h"
#include "game/services/options_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/world/solid_block.h"
#include "platform/sdk/audio/audio_control.h"
#include "tests/game/character/character_fixture.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/support/sound_files.h"

namespace character_test {
namespace {

// Runs characters through Update one step at a time and checks what each step derives, counts
// down, plays or presents. Fresh makes a character whose script supplies one set of commands per
// step, and Scripts lets a test change what a numbered action does before the character reaches
// it. Within a step the commands are completed before the actions see them, so tests put the state
// that matters in place between two updates. Sounds are handled on an audio thread, which must be
// drained before its cues are counted.
class CharacterUpdateTest : public CharacterTest {};

// Each command is one bit, so numbers must stay below 32 and repeats do no harm: {11, 0} gives
// 0x800 + 0x1 = 0x801.
uint32_t Bits(std::initializer_list<uint32_t> commands) {
  uint32_t bits = 0;
  for (uint32_t n : commands) bits |= 1u << n;
  return bits;
}

TEST_F(CharacterUpdateTest, CommandsAreDerivedBeforeTheActionsSeeThem) {
  struct Case {
    const char* what;
    std::vector<uint32_t> held;
    uint32_t record_facing;
    int32_t action;  // entered first; -1 stays in 0
    int32_t previous;
    int32_t auto_direction;
    int32_t kind;
    uint32_t expected;
  };
  // The expected value is the complete set, so a surplus command fails too. With 11 held, one
  // direction is replaced and 1 goes before 3: {11, 1, 3} turns 1 into 0 and leaves 3 as it is.
  const Case cases[] = {
      {"11 and 1 give 0", {11, 1}, 1, -1, 0, 0, 3, Bits({11, 0})},
      {"11 and 3 give 2", {11, 3}, 1, -1, 0, 0, 3, Bits({11, 2})},
      {"11, 1 and 3 give 0 and 3", {11, 1, 3}, 1, -1, 0, 0, 3, Bits({11, 0, 3})},
      {"3 alone stays", {3}, 1, -1, 0, 0, 3, Bits({3})},
      {"in 88 facing -1, 2 is ahead: 9, then 12", {2}, 0, 88, 0, 0, 3, Bits({2, 9, 12})},
      {"in 88 facing +1, 2 is behind", {2}, 1, 88, 0, 0, 3, Bits({2})},
      {"after 39, 6 gives 9 and 12", {6}, 1, -1, 39, 0, 3, Bits({6, 9, 12})},
      {"30 after 27 gives 12", {}, 1, 30, 27, 0, 3, Bits({12})},
      {"the auto direction at facing +1", {}, 1, -1, 0, 2, 3, Bits({1})},
      {"the auto direction at facing -1", {}, 0, -1, 0, 2, 3, Bits({3})},
      {"the player outside the camera's region", {}, 1, -1, 0, 0, 4, Bits({9, 12})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterRecord record = PlainRecord();
    record.facing = c.record_facing;
    // The first step has no commands, because it only serves to enter the action; the held ones
    // arrive on the second.
    std::vector<std::vector<uint32_t>> commands = {{}, c.held};
    Character& ch = Fresh(commands, 2 * kUnit, 0, record, c.kind);
    if (c.action >= 0) ch.RequestAction(c.action);
    ch.Update();  // enters the action; the previous action is then set for the step under test
    ch.previousAction = c.previous;
    ch.autoDirection = c.auto_direction;
    ch.region = world_->FindEntityByName("room_a");  // the world has no camera, hence no current region
    ch.Update();
    EXPECT_EQ(ch.current(), c.expected) << std::hex << ch.current();
  }

  // A command that starts ends the player's slow motion; another kind's does not.
  for (int32_t kind : {4, 3}) {
    // Two empty steps come before command 5, so the time scale is first seen to stay when nothing
    // starts.
    Character& ch = Fresh({{}, {}, {5}}, 2 * kUnit, 0, PlainRecord(), kind);
    world_->timeScale = 0.5f;
    ch.Update();
    ch.Update();
    EXPECT_EQ(world_->timeScale, 0.5f) << kind;
    ch.Update();
    EXPECT_EQ(world_->timeScale, kind == 4 ? 1.0f : 0.5f) << kind;
  }

  // A timed command is set on the update its count runs out, once; a count of 0 or less on the next one.
  for (int32_t steps : {2, 1, 0, -3}) {
    SCOPED_TRACE(steps);
    Character& ch = Fresh();
    ch.timedCommand = 7;
    ch.timedCommandSteps = steps;
    int32_t first = -1;
    // Four updates are enough for the longest count and for checking that the command does not
    // come back.
    for (int i = 0; i < 4; ++i) {
      ch.Update();
      if (first < 0 && ch.IsCommandActive(7)) first = i;
      if (first >= 0 && i > first) {
        EXPECT_FALSE(ch.IsCommandActive(7));
      }
    }
    // A count of 2 goes to 1 on update 0 and runs out on update 1. Counts of 1, 0 and -3 are all
    // done on update 0.
    EXPECT_EQ(first, steps == 2 ? 1 : 0);
    EXPECT_EQ(ch.timedCommand, -1);
  }
}

TEST_F(CharacterUpdateTest, ATimedMoveIsPresentedAlongTheWayAndEnds) {
  // The character stands still; the move started 8 units behind it over 8 steps.
  Scripts()[0].setup = [](CharacterAction& a) { a.SetAnimation("Stand", 0x10000); };
  Scripts()[0].after_enter = [](CharacterAction& a) {
    a.character->timedMoveSteps = 8;
    a.character->timedMoveStartX = a.character->x - 8 * kUnit;
    a.character->timedMoveStartY = a.character->y + 4 * kUnit;
  };
  Character& c = Fresh();
  const int32_t x = c.x;
  const int32_t y = c.y;
  for (int k = 1; k <= 9; ++k) {
    c.Update();
    SCOPED_TRACE(k);
    // One unit is covered per step: after update 1 seven are left, so x is drawn 7 units back and
    // y 3.5 units off; from update 8 on nothing is left.
    const int32_t left = k < 8 ? 8 - k : 0;
    EXPECT_EQ(c.drawX, x - left * kUnit);
    EXPECT_EQ(c.drawY, y + left * kUnit / 2);
    // The field keeps the full length of 8 during the move and drops to 0 at its end. It is not a
    // countdown, so progress cannot be read from it.
    EXPECT_EQ(c.timedMoveSteps, k < 8 ? 8 : 0);
    // Only the drawn position travels; the character itself stays put.
    EXPECT_EQ(c.x, x);
  }
}

TEST_F(CharacterUpdateTest, CountdownsIdleFlagContactSoundAndTheOwnedControllersOption) {
  Scripts()[5].setup = [](CharacterAction& a) { a.SetAnimation("Stand", 0x10000); };
  Scripts()[178].setup = [](CharacterAction& a) { a.SetAnimation("Stand", 0x10000); };
  Character& c = Fresh();
  c.aiCountdownA = 2;
  c.aiCountdownB = 1;
  c.effectSteps = 0;
  c.Update();
  EXPECT_EQ(c.aiCountdownA, 1);
  EXPECT_EQ(c.aiCountdownB, 0);
  c.Update();
  c.Update();
  // A went 2, 1, 0 and B was at 0 two updates earlier, so a finished countdown stays at 0 and does
  // not go below.
  EXPECT_EQ(c.aiCountdownA, 0);
  EXPECT_EQ(c.aiCountdownB, 0);
  EXPECT_NE(c.flags & kEntityNearCameraOnly, 0u) << "in action 0 without a command list: idle";

  SoundSlot contact_sound;
  // Stands for the character's own hold on the slot. The slot is a local, so the character must
  // have let go of it before the test ends.
  contact_sound.keep_count = 1;
  c.loopSoundSlot = &contact_sound;
  // Long enough not to run out on the next step.
  c.loopSoundCountdown = 12;
  c.Update();
  EXPECT_EQ(c.flags & kEntityNearCameraOnly, 0u) << "a contact sound keeps it busy";
  EXPECT_EQ(c.loopSoundSlot, &contact_sound);
  // A player at health 0 ends it too.
  Character& player = Fresh({}, 3 * kUnit);
  world_->player = &player;
  player.health = 0;
  c.Update();
  EXPECT_EQ(c.loopSoundSlot, nullptr);
  EXPECT_EQ(contact_sound.keep_count, 0);
  // Letting go lowered the count, so it is restored together with the pointer; otherwise the next
  // release would take it to -1.
  contact_sound.keep_count = 1;
  c.loopSoundSlot = &contact_sound;
  player.health = 2;
  c.Update();
  EXPECT_EQ(c.loopSoundSlot, &contact_sound);
  // With no player in the world, the next release can only come from the character's own health.
  world_->player = nullptr;
  c.health = 0;  // loses the contact sound in the same step
  c.Update();
  EXPECT_EQ(c.loopSoundSlot, nullptr);
  EXPECT_EQ(contact_sound.keep_count, 0);
  EXPECT_EQ(c.loopSoundCountdown, -1);
  EXPECT_NE(c.flags & kEntityNearCameraOnly, 0u);

  // Both actions play the same animation, so the number alone decides: 178 counts as idle and 5
  // does not.
  for (int32_t id : {5, 178}) {
    c.RequestAction(id);
    c.Update();
    EXPECT_EQ(c.GetCurrentActionId(), id);
    EXPECT_EQ((c.flags & kEntityNearCameraOnly) != 0, id == 178) << id;
  }

  // Per-step object slots are cleared; the held object stays.
  Entity object(0, world_.get());
  c.heldObject = &object;
  // The list holds the addresses of the slots, so the loop fills the character's own fields.
  for (Entity** slot : {&c.reachObject, &c.exitObject, &c.useCandidate, &c.frameObject, &c.type31Object, &c.type17Object}) {
    *slot = &object;
  }
  c.Update();
  for (Entity* slot : {c.reachObject, c.exitObject, c.useCandidate, c.frameObject, c.type31Object, c.type17Object}) {
    EXPECT_EQ(slot, nullptr);
  }
  EXPECT_EQ(c.heldObject, &object);
  // The object is a local, and this slot is not cleared by the step, so it is emptied by hand.
  c.heldObject = nullptr;

  // A character with an owned controller is shown as the player's option says.
  StorageManager* storage = GetEngine()->storage_manager();
  ASSERT_NE(storage, nullptr);
  storage->GetOptions()->option_byte3 = 0;
  c.ownedController = new CommandScript({});
  c.Update();
  EXPECT_EQ(c.shown, 0);
  // The option is read again on each step, so the change shows after one update.
  storage->GetOptions()->option_byte3 = 1;
  c.Update();
  EXPECT_EQ(c.shown, 1);
}

TEST_F(CharacterUpdateTest, TheSafeFallSoundLoopsWhileItsCountdownRunsAndTheTimedSoundWaits) {
  // The archive needs real sound files here, as the test follows a cue until it is stopped.
  StartCharacters([](archive_builder::ArchiveBuilder& b) {
    sound_files::AddSoundFiles(b, sound_files::SampleSoundSet(), 7);
  });
  FinishLevel(*world_);
  sound_test::Drain(GetEngine()->sound_manager()->audio_thread());
  Character& c = Fresh();
  // Two steps of sound: the first update starts it and leaves 1, the second leaves 0 with the
  // sound still held, and the third stops it.
  c.effectSteps = 2;
  c.y = 3 * kUnit;
  c.Update();
  SoundSlot* slot = c.effectSoundSlot;
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->sound, 17);
  EXPECT_EQ(slot->keep_count, 1);
  // The height at which the sound began is kept.
  EXPECT_EQ(c.fallStartY, 3 * kUnit);
  EXPECT_EQ(c.effectSteps, 1);
  c.Update();
  // The same slot as before: a running sound is kept and not started again.
  EXPECT_EQ(c.effectSoundSlot, slot);
  EXPECT_EQ(c.effectSteps, 0);
  // Stop requests reach the cues on the audio thread, so it is drained first. The sum covers every
  // cue, hence the comparison with an earlier count below.
  auto stops = [] {
    sound_test::Drain(GetEngine()->sound_manager()->audio_thread());
    int n = 0;
    for (const auto& cue : sdk::audio::control::Cues()) n += cue.stop_calls;
    return n;
  };
  const int stops_before = stops();
  c.Update();  // the countdown has ended: the sound stops and the slot is let go
  EXPECT_EQ(c.effectSoundSlot, nullptr);
  // The slot itself outlives the character's hold, so its count can still be read through the
  // saved pointer.
  EXPECT_EQ(slot->keep_count, 0);
  EXPECT_EQ(stops(), stops_before + 1);

  for (int32_t kind : {3, 10}) {
    SCOPED_TRACE(kind);
    Character& t = Fresh({}, 2 * kUnit, 0, PlainRecord(), kind);
    world_->stepCount = 100;
    t.timedSoundStart = 100;
    t.timedSoundNumber = 4;
    // The sound waits 18 steps for kind 10 and 30 for kind 3, so it is due at step 118 or 130.
    const uint32_t delay = kind == 10 ? 18 : 30;
    // One step early, at 117 or 129, the number must still be waiting.
    world_->stepCount = 100 + delay - 1;
    t.Update();
    EXPECT_EQ(t.timedSoundNumber, 4);
    world_->stepCount = 100 + delay;
    t.Update();
    EXPECT_EQ(t.timedSoundNumber, -1);
    EXPECT_EQ(t.timedSoundStart, 100) << "the start stays: the gameplay state reads it";
  }
  sound_test::Drain(GetEngine()->sound_manager()->audio_thread());
}

// Keeps the arguments of every call in order, so a test can check both how often the end was
// reported and with what values.
class RecordingLevelEnd : public LevelEndListener {
 public:
  void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) override {
    calls.push_back({mark, delay_ms, select_next});
  }
  std::vector<std::tuple<uint8_t, int32_t, uint8_t>> calls;
};

TEST_F(CharacterUpdateTest, ReachingTheExitRegionCompletesTheLevel) {
  RecordingLevelEnd listener;
  SetLevelEndListener(&listener);
  // The regions are tracked from the second step on (the first asks for tracking); room_b is the exit.
  Character& inside = Fresh({}, 2 * kUnit);
  // Three updates go past the second, where tracking begins, so a wrong report would have had time
  // to come.
  for (int i = 0; i < 3; ++i) inside.Update();
  EXPECT_STREQ(inside.region->name, "room_a");
  EXPECT_TRUE(listener.calls.empty());
  Character& leaving = Fresh({}, 12 * kUnit);
  leaving.Update();
  // The first update asks for tracking; on this one the region is found and the end reported.
  leaving.Update();
  ASSERT_NE(leaving.region, nullptr);
  EXPECT_STREQ(leaving.region->name, "room_b");
  // Exactly one report is expected, with mark 1, no delay and the next file selected.
  EXPECT_EQ(listener.calls, (std::vector<std::tuple<uint8_t, int32_t, uint8_t>>{{1, 0, 1}}));
  leaving.Update();
  // Action 189 is current one step after the report.
  EXPECT_EQ(leaving.GetCurrentActionId(), 189);
  // The registered listener is a local, so its pointer must not remain after this test.
  SetLevelEndListener(nullptr);
}

}  // namespace
}  // namespace character_test
