// The small services the actions and level objects call on a character: losing a health point, the
// forward speed, the timed move, the speed chosen by the previous action, and the kind-10 encounter.
#include <gtest/gtest.h>

#include "game/framework/input_manager.h"
#include "game/services/sound_manager.h"
#include "game/world/objects/falling_block.h"
#include "tests/game/character/character_world_fixture.h"

namespace object_test {
namespace {

// Puts characters of the object world into a chosen state, calls one routine on them at a time and
// checks the fields, counters and controller state it leaves, without running the character's own
// step. Expected speeds are mostly taken from SetSpeedToCoverDistance itself, so those tests check
// which distance is chosen and not the speed formula. Where a test lends the world a player, or a
// character a model, it takes the pointer back at the end.
class CharacterRoutinesTest : public CharacterWorldTest {};

TEST_F(CharacterRoutinesTest, LosingAHealthPointCountsItAndShakesTheFollowedPlayersController) {
  InputManager* input = GetEngine()->input_manager();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(world_->stats, nullptr);
  Character* c = AddCharacter(4, 2 * kUnit, 0);
  Character* other = AddCharacter(3, 3 * kUnit, 0, "other");
  Finish(room_a_);
  // The camera stays on this character for all cases, which is what sets it apart from the other
  // one.
  world_->camera->SetTarget(c, 0);
  struct Case {
    const char* what;
    Character* who;
    int32_t max_health, health;
    int32_t health_after, counted, vibration_steps;
  } cases[] = {
      {"the followed player", c, 3, 2, 1, 1, 12},
      {"below 0 it goes on", c, 3, 0, -1, 1, 12},
      {"a character the camera does not follow", other, 3, 2, 1, 1, 0},
      {"without a maximum nothing", c, 0, 2, 2, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Otherwise the 12 steps started by one case would still be there in the third, which expects
    // 0.
    input->StopVibration();
    // A maximum of 0 switches the whole routine off: health stays at 2 and nothing is counted.
    // With a maximum, health has no floor and goes from 0 to -1.
    k.who->maxHealth = k.max_health;
    k.who->health = k.health;
    // The counter adds up over the cases, so the difference is compared.
    const int32_t lost = world_->stats->words[11];
    k.who->LoseHealthPoint();
    EXPECT_EQ(k.who->health, k.health_after);
    EXPECT_EQ(world_->stats->words[11] - lost, k.counted);
    EXPECT_EQ(input->vibration_time(), k.vibration_steps);  // 200 ms
    if (k.vibration_steps != 0) {
      EXPECT_EQ(input->wanted_speeds().left_motor_speed, 0x7FFF);
      EXPECT_EQ(input->wanted_speeds().right_motor_speed, 0x7FFF);
    }
  }
  // The input manager belongs to the engine and not to this test's world, so the vibration must
  // not be left running.
  input->StopVibration();
}

TEST_F(CharacterRoutinesTest, TheForwardSpeedAndTheTimedMoveFollowTheFacingAndTheMilliseconds) {
  Character* c = AddCharacter(3, 2 * kUnit, kUnit / 2);
  const struct {
    int32_t facing;
    uint8_t stop;
    int32_t speed;
  } speeds[] = {{1, 0, 1092}, {-1, 0, -1092}, {1, 1, 0}, {-1, 2, 0}};
  // A nonzero stop value, 1 or 2 here, gives speed 0 for either facing.
  for (const auto& s : speeds) {
    c->facing = s.facing;
    // A value that is never expected, so a call that leaves the field alone fails.
    c->actionVelocityX = 77;
    c->SetForwardSpeed(s.stop);
    EXPECT_EQ(c->actionVelocityX, s.speed) << s.facing << " " << int{s.stop};
  }
  // Steps are ms * 60 / 1000, cut to a whole number: 16 ms gives 0.96 and so 0, 17 ms gives 1.02
  // and so 1. For 40000000 ms the product is 2400000000, more than a signed 32-bit number holds,
  // so it must be formed in a wider type.
  const struct {
    int32_t ms, steps;
  } moves[] = {{0, 0}, {1000, 60}, {16, 0}, {17, 1}, {50, 3}, {40000000, 2400000}};
  for (const auto& m : moves) {
    // Moving first shows that every call takes the start position anew.
    c->x += kUnit;
    c->StartTimedMove(m.ms);
    EXPECT_EQ(c->timedMoveSteps, m.steps) << m.ms;
    EXPECT_EQ(c->timedMoveStartX, c->x);
    EXPECT_EQ(c->timedMoveStartY, kUnit / 2);
  }
}

TEST_F(CharacterRoutinesTest, ThePreviousActionOrAFallingBlockChoosesTheDistanceToCover) {
  // The block's record is a drawable record, two signed numbers and a light record, in this order.
  Bytes record = level_files::DrawableRecordBytes(Box("block", 3 * kUnit, 0), Id(object_files::kBlockModelName));
  object_files::PutSigned(record, -1);
  object_files::PutSigned(record, -1);
  object_files::Append(record, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0));
  auto* block = Add<FallingBlock>(kFallingBlockTypeCode, record);
  ASSERT_NE(block, nullptr);
  Character* c = AddCharacter(3, 2 * kUnit, 0);
  Finish(room_a_);
  c->model = Runner();
  // The speed depends on how much of the animation is left, so one must be playing before any
  // distance can be covered.
  c->model->PlayAnimation(c->model->FindAnimation("Walk"), 0.0f, true);
  c->model->Advance(0.25f);
  // What covering a distance in the rest of the animation gives, for comparison.
  auto covering = [c](int32_t distance) {
    c->SetSpeedToCoverDistance(distance);
    return c->actionVelocityX;
  };
  // Actions 20 to 23, 25, 26 and 111 give 0x8000, actions 27 and 28 give the same distance
  // backwards, and the others tried, 24 among them, give 0x3333.
  const struct {
    int32_t previous, facing, distance;
  } cases[] = {{20, 1, 0x8000},  {21, 1, 0x8000},  {22, 1, 0x8000},  {23, 1, 0x8000},  {25, 1, 0x8000},
               {26, 1, 0x8000},  {111, 1, 0x8000}, {24, 1, 0x3333},  {27, 1, -0x8000}, {28, 1, -0x8000},
               {0, 1, 0x3333},   {29, 1, 0x3333},  {110, 1, 0x3333}, {24, -1, 0x3333}, {27, -1, -0x8000}};
  for (const auto& k : cases) {
    // Must come before the expected speed is computed, which follows the facing too.
    c->facing = k.facing;
    const int32_t expected = covering(k.distance);
    // A speed of 0 would equal the cleared field below and prove nothing.
    ASSERT_NE(expected, 0);
    // The comparison call has just left the expected value in this very field; without clearing it
    // the check would pass even if the routine did nothing.
    c->actionVelocityX = 0;
    c->previousAction = k.previous;
    c->SetSpeedFromPreviousAction();
    EXPECT_EQ(c->actionVelocityX, expected) << k.previous << " facing " << k.facing;
  }
  // A falling block under the feet: its centre, along the facing, whatever the previous action. A block
  // at rest does not count.
  c->frameObject = block;
  c->facing = 1;
  c->previousAction = 20;
  int32_t cx = 0, cy = 0;
  block->GetCenter(&cx, &cy);
  const int32_t at_rest = covering(0x8000);
  c->SetSpeedFromPreviousAction();
  EXPECT_EQ(c->actionVelocityX, at_rest);
  block->state = kBlockFalling;
  for (int32_t facing : {1, -1}) {
    c->facing = facing;
    // The offset to the block's centre becomes a distance along the facing, so the same block
    // gives opposite signs for the two facings.
    const int32_t expected = covering((cx - c->x) * facing);
    c->actionVelocityX = 0;
    c->SetSpeedFromPreviousAction();
    EXPECT_EQ(c->actionVelocityX, expected) << facing;
  }
  block->state = kBlockAtRest;
  c->frameObject = nullptr;
  // The scene owns the model, so the character gives up its pointer before everything is torn
  // down.
  c->model = nullptr;
}

// The level's three places of the encounter, the character that starts it, the player and the kind-10
// character it brings on.
class Kind10EncounterTest : public CharacterRoutinesTest {
 protected:
  // A plain entity, found by its name, that lends its position. Its y differs from the characters'
  // own 0, so the move in y can be seen as well.
  Entity* Marker(const char* name, int32_t px) {
    return AddObject(0, level_files::RecordBytes(Box(name, px, kUnit)));
  }
};

// The three names stand for places in a fixed order: starter, player, kind-10 character.
TEST_F(Kind10EncounterTest, TheEncounterPlacesTheThreeCharactersAndMakesTheKind10OneThePlayersOpponent) {
  ASSERT_NE(Marker(guest_data::kEncounterEntityNames[0], kUnit), nullptr);
  ASSERT_NE(Marker(guest_data::kEncounterEntityNames[1], 2 * kUnit), nullptr);
  ASSERT_NE(Marker(guest_data::kEncounterEntityNames[2], 4 * kUnit), nullptr);
  Character* starter = AddCharacter(3, 3 * kUnit, 0, "starter");
  Character* player = AddCharacter(4, 0, 0, "player");
  Character* kind10 = AddCharacter(10, 10 * kUnit, 0, "kind10");
  Finish(room_a_);
  world_->player = player;
  for (Character* c : {starter, player, kind10}) SetAction(c, 5);  // each placed one asks for action 0
  // These start opposite to what is expected afterwards, so each change is seen.
  starter->facing = -1;
  starter->visible = 0;
  kind10->shown = 1;
  kind10->facing = 1;
  SoundSlot* contact_sound = world_->PlaySound(79);
  ASSERT_NE(contact_sound, nullptr);
  contact_sound->keep_count += 1;  // as held by the character
  starter->loopSoundSlot = contact_sound;
  starter->loopSoundCountdown = 100;

  starter->StartKind10Encounter();
  const struct {
    Character* who;
    int32_t x, facing;
  } placed[] = {{starter, kUnit, 1}, {player, 2 * kUnit, 1}, {kind10, 4 * kUnit, -1}};
  for (const auto& p : placed) {
    SCOPED_TRACE(p.who->name);
    EXPECT_EQ(p.who->x, p.x);
    EXPECT_EQ(p.who->y, kUnit);
    EXPECT_EQ(p.who->facing, p.facing);
    // The action is only requested at this point, since no step has run to enter it.
    EXPECT_EQ(p.who->registry->GetPendingStateId(), 0);
    EXPECT_EQ(p.who->visible, 1);
  }
  EXPECT_EQ(kind10->shown, 0);
  EXPECT_EQ(player->opponent, kind10);
  EXPECT_EQ(player->contact, kind10);
  // The starter's contact sound is let go.
  EXPECT_EQ(starter->loopSoundSlot, nullptr);
  EXPECT_EQ(starter->loopSoundCountdown, -1);
  // The one count added above has been given back.
  EXPECT_EQ(contact_sound->keep_count, 0);

  // Without a kind-10 character the player keeps its opponent.
  Character* before = player->opponent = player->contact = starter;
  // Now no character of kind 10 is left to be found, while the three places still exist.
  kind10->kind = 3;
  starter->StartKind10Encounter();
  EXPECT_EQ(player->opponent, before);
  EXPECT_EQ(player->contact, before);
  world_->player = nullptr;
}

}  // namespace
}  // namespace object_test
