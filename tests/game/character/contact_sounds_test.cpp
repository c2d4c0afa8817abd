// A character's remaining per-step hooks and entity operations: the sounds it keeps while in contact with
// the living player, the stop of its kept sound slots, the named model played at its feet when defeated,
// and its visibility.
#include <gtest/gtest.h>

#include "game/services/sound_manager.h"
#include "game/world/level_info.h"
#include "tests/game/character/character_world_fixture.h"

namespace object_test {
namespace {

// Calls a character's sound, named-model and visibility routines directly and checks what they
// leave behind, with loops standing in for game steps. A guard is the character under test and a
// player is its contact. A kept sound is a slot pointer in the character plus one count in the
// slot's keep_count, and both have to be given up together. loopSoundCountdown and
// namedModelAnimation use -1 for not running. The named-model tests add a model to the same pair
// and follow it from its placement at a defeat to the end of its animation.
constexpr int32_t kFirst = 79;
constexpr int32_t kSecond = 92;

class ContactSoundsTest : public CharacterWorldTest {
 protected:
  void SetUp() override {
    CharacterWorldTest::SetUp();
    c_ = AddCharacter(3, 2 * kUnit, 0, "guard");
    player_ = AddCharacter(4, 3 * kUnit, 0, "player");
    Finish(room_a_);
    c_->contact = player_;
    // Reading the sounds also empties the record, so this discarded read drops what loading may
    // have started and a test begins with none.
    Sounds();
  }
  Character* c_ = nullptr;
  Character* player_ = nullptr;
};

// The first call starts 79 and sets the countdown to 266. 200 counted calls leave 66, the 20 calls
// with the player down or of another kind change nothing, 65 more leave 1, and the last one starts
// 92: 200 + 65 + 1 = 266.
TEST_F(ContactSoundsTest, TheFirstContactSoundGivesWayToTheSecondAfter266StepsWithTheLivingPlayer) {
  c_->UpdateContactSounds();
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kFirst});
  // Held in a local because loopSoundSlot is overwritten when the second sound starts, and the
  // first slot's count is checked after that.
  SoundSlot* first = c_->loopSoundSlot;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->keep_count, 1);
  EXPECT_EQ(c_->loopSoundCountdown, 266);
  for (int i = 0; i < 200; ++i) c_->UpdateContactSounds();
  // The countdown waits while the player is down, and while the contact is no player.
  player_->health = 0;
  for (int i = 0; i < 10; ++i) c_->UpdateContactSounds();
  player_->health = 3;
  player_->kind = 3;
  for (int i = 0; i < 10; ++i) c_->UpdateContactSounds();
  player_->kind = 4;
  EXPECT_EQ(c_->loopSoundCountdown, 66);
  for (int i = 0; i < 65; ++i) c_->UpdateContactSounds();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(c_->loopSoundCountdown, 1);
  c_->UpdateContactSounds();  // the 266th counted step after the first sound
  EXPECT_EQ(Sounds(), std::vector<int32_t>{kSecond});
  EXPECT_EQ(c_->loopSoundCountdown, -1);
  ASSERT_NE(c_->loopSoundSlot, nullptr);
  EXPECT_NE(c_->loopSoundSlot, first);
  EXPECT_EQ(c_->loopSoundSlot->keep_count, 1);
  EXPECT_EQ(first->keep_count, 0) << "the first sound's hold ends";
  EXPECT_EQ(Stops(kFirst), 0) << "the first sound plays on";
  // Then nothing more while the second is kept.
  for (int i = 0; i < 300; ++i) c_->UpdateContactSounds();
  // 300 calls outlast a full countdown of 266, so a restarted one would have shown up as a new
  // sound.
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(c_->loopSoundCountdown, -1);
}

TEST_F(ContactSoundsTest, WithoutALivingPlayerInContactNoSoundStarts) {
  // Each row breaks one condition and keeps the others: a contact is set, it is of kind 4, and
  // both characters have health above 0.
  struct Case {
    const char* what;
    bool contact;
    int32_t contact_kind, health, contact_health;
  } cases[] = {{"no contact", false, 4, 3, 3},
               {"a contact that is not the player", true, 3, 3, 3},
               {"a defeated character", true, 4, 0, 3},
               {"a defeated player", true, 4, 3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c_->contact = k.contact ? player_ : nullptr;
    player_->kind = k.contact_kind;
    c_->health = k.health;
    player_->health = k.contact_health;
    c_->UpdateContactSounds();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(c_->loopSoundSlot, nullptr);
    EXPECT_EQ(c_->loopSoundCountdown, -1);
  }
  // A slot an action keeps, with no countdown, is left alone.
  c_->contact = player_;
  player_->kind = 4;
  c_->health = player_->health = 3;
  // A filled slot with the countdown at -1 belongs to an action, so the routine neither replaces
  // it nor starts counting. This slot is a local that the character outlives, hence the null
  // before the test returns.
  SoundSlot kept;
  c_->loopSoundSlot = &kept;
  c_->UpdateContactSounds();
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(c_->loopSoundSlot, &kept);
  EXPECT_EQ(c_->loopSoundCountdown, -1);
  c_->loopSoundSlot = nullptr;
}

// Actions 115 to 162 count as the duel, tested at both ends with 114 and 163 just outside. There
// 92 starts at once, with no 79 before it and no countdown. 120 lies inside the range, but the
// slot already kept prevents a start.
TEST_F(ContactSoundsTest, InLevel19OnlyTheDuelStartsTheSecondSound) {
  world_->levelInfo->index = 19;
  const struct {
    int32_t action;
    bool kept;
    bool second;
  } cases[] = {{5, false, false}, {114, false, false}, {115, false, true}, {162, false, true},
               {163, false, false}, {120, true, false}};
  for (const auto& k : cases) {
    SetAction(c_, k.action);
    SoundSlot kept;
    c_->loopSoundSlot = k.kept ? &kept : nullptr;
    c_->loopSoundCountdown = -1;
    c_->UpdateContactSounds();
    EXPECT_EQ(Sounds(), k.second ? std::vector<int32_t>{kSecond} : std::vector<int32_t>{}) << k.action;
    EXPECT_EQ(c_->loopSoundCountdown, -1);
    if (k.second) {
      ASSERT_NE(c_->loopSoundSlot, nullptr);
      EXPECT_EQ(c_->loopSoundSlot->keep_count, 1);
      // Gives back the hold taken in this row; clearing the pointer alone would leave the slot
      // held.
      --c_->loopSoundSlot->keep_count;
    }
    c_->loopSoundSlot = nullptr;
  }
  world_->levelInfo->index = -1;
}

TEST_F(ContactSoundsTest, StoppingTheSoundsLetsGoOfTheTwoSlotsActionsKeep) {
  SoundSlot* exchange = world_->PlaySound(30);
  SoundSlot* extra = world_->PlaySound(31);
  SoundSlot* loop = world_->PlaySound(kFirst);
  ASSERT_NE(exchange, nullptr);
  ASSERT_NE(extra, nullptr);
  // The test takes the holds that actions would take, one on each slot, so a count of 0 afterwards
  // shows that StopSounds released its own.
  for (SoundSlot* s : {exchange, extra, loop}) ++s->keep_count;
  c_->exchangeSound = exchange;
  c_->extraSound = extra;
  c_->loopSoundSlot = loop;
  c_->StopSounds();
  EXPECT_EQ(c_->exchangeSound, nullptr);
  EXPECT_EQ(c_->extraSound, nullptr);
  EXPECT_EQ(exchange->keep_count, 0);
  EXPECT_EQ(extra->keep_count, 0);
  EXPECT_EQ(Stops(30), 1);
  EXPECT_EQ(Stops(31), 1);
  // The contact sound is not one of them.
  EXPECT_EQ(c_->loopSoundSlot, loop);
  EXPECT_EQ(loop->keep_count, 1);
  EXPECT_EQ(Stops(kFirst), 0);
  c_->StopSounds();  // nothing kept: nothing to do
  // StopSounds leaves this hold in place, so the test that took it returns it before clearing the
  // pointer.
  --loop->keep_count;
  c_->loopSoundSlot = nullptr;
}

// The named model: the block's model, whose first animation runs 60 steps and second 30.
class NamedModelTest : public ContactSoundsTest {
 protected:
  // namedAnimA and namedAnimB are indices into the model's animations: 0 is the one of 60 steps, 1
  // the one of 30. shown is set because the model's visibility follows it.
  void SetUp() override {
    ContactSoundsTest::SetUp();
    named_ = world_->CreateModelObject(Id(object_files::kBlockModelName));
    c_->namedModel = named_;
    c_->namedAnimA = 0;
    c_->namedAnimB = 1;
    c_->shown = 1;
  }
  AnimatedModel* named_ = nullptr;
};

// The height is rounded before the floor is looked for: 0.4 and -0.3 become 0, while 0.6 becomes
// 1, where no floor lies, and nothing is placed. previousAction then picks the animation.
TEST_F(NamedModelTest, TheDefeatPlacesTheNamedModelAtTheFeetOverAFloorAndPlaysTheAnimationOfTheBlow) {
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t previous;
    bool placed;
    int32_t animation;  // -1: placed, not started
  } cases[] = {
      {"after another action: the first animation", Fx(2.3), Fx(0.4), 5, true, 0},
      {"after 168: the second", Fx(2.3), -Fx(0.3), 168, true, 1},
      {"after 169: placed, not started", Fx(2.3), 0, 169, true, -1},
      {"after 156: placed, not started", Fx(2.3), 0, 156, true, -1},
      {"over a cell floored on one half", Fx(5.0), 0, 5, false, -1},
      {"over the gap", Fx(6.6), 0, 5, false, -1},
      {"nearer the cell above the floor", Fx(2.3), Fx(0.6), 5, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A set animation makes the call do nothing, so the index must be -1 again for each row. The
    // model is moved to -9 so that a row which places nothing shows by the position staying there.
    c_->namedModelAnimation = -1;
    named_->SetLocation({-9.0f, -9.0f, -9.0f});
    c_->x = k.x;
    c_->y = k.y;
    c_->previousAction = k.previous;
    c_->StartNamedModelAtFeet();
    const GfxVector3 at = named_->GetLocation();
    if (k.placed) {
      EXPECT_FLOAT_EQ(at.x, static_cast<float>(k.x) / 65536.0f) << "x is not snapped";
      EXPECT_FLOAT_EQ(at.y, 0.0f) << "y to the nearest whole unit";
      EXPECT_FLOAT_EQ(at.z, guest_data::kCharacterDepth);
    } else {
      EXPECT_FLOAT_EQ(at.x, -9.0f);
    }
    EXPECT_EQ(c_->namedModelAnimation, k.animation);
    if (k.animation != -1) {
      EXPECT_EQ(named_->currentAnimation, k.animation);
    }
  }
  // While an animation is set a second defeat changes nothing.
  c_->x = Fx(2.3);
  c_->y = 0;
  c_->previousAction = 5;
  c_->StartNamedModelAtFeet();
  c_->previousAction = 168;
  c_->x = Fx(3.3);
  // If this second call got through, 168 would select animation 1 and 3.3 would move the model, so
  // both checks below would fail.
  c_->StartNamedModelAtFeet();
  EXPECT_EQ(c_->namedModelAnimation, 0);
  EXPECT_FLOAT_EQ(named_->GetLocation().x, static_cast<float>(Fx(2.3)) / 65536.0f);
}

TEST_F(NamedModelTest, TheNamedModelAdvancesUntilItsAnimationEndsAndIsShownWithTheCharacter) {
  EXPECT_EQ(c_->UpdateNamedModel(), 0);
  EXPECT_EQ(named_->visible, 0) << "no animation started";
  c_->x = Fx(2.3);
  c_->previousAction = 168;  // the second animation: 30 steps
  c_->StartNamedModelAtFeet();
  ASSERT_EQ(c_->namedModelAnimation, 1);
  int advancing = 0;
  float time = named_->GetAnimationTime();
  // Forty calls run past the end of the 30-step animation. The character is hidden on call 10,
  // which still counts among the 29 that advance.
  for (int i = 0; i < 40; ++i) {
    c_->shown = i == 10 ? 0 : 1;
    const uint8_t playing = c_->UpdateNamedModel();
    EXPECT_EQ(named_->visible, i == 10 ? 0 : 1) << i;
    const float now = named_->GetAnimationTime();
    // The return value is compared with the animation's own time: it must be nonzero exactly on
    // the calls that move the time forward.
    EXPECT_EQ(playing != 0, now > time) << i;
    time = now;
    if (playing != 0) ++advancing;
  }
  // Hidden or not, it advances while a step's look-ahead stays within the animation.
  EXPECT_EQ(advancing, 29);
  // Since the index does not go back to -1, a later StartNamedModelAtFeet would change nothing and
  // the animation is not replayed.
  EXPECT_EQ(c_->namedModelAnimation, 1) << "the index stays set";
  c_->shown = 0;
  EXPECT_EQ(c_->UpdateNamedModel(), 0);
  EXPECT_EQ(named_->visible, 0);
}

// Going from off to on with startHidden set makes shown 1 and clears kEntityNearCameraOnly. The
// other rows change visible at most and leave shown at 0 and the flag set.
TEST_F(ContactSoundsTest, SwitchingOnShowsACharacterThatStartedHiddenOnlyWhenItComesBack) {
  struct Case {
    const char* what;
    uint8_t visible, start_hidden, on;
    uint8_t shown_after;
    bool idle_flag_after;
  } cases[] = {
      {"back, having started hidden", 0, 1, 1, 1, false},
      {"back, having started shown", 0, 0, 1, 0, false},
      {"on again while on", 1, 1, 1, 0, true},
      {"off", 1, 1, 0, 0, true},
      {"off while off", 0, 1, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c_->visible = k.visible;
    c_->startHidden = k.start_hidden;
    c_->shown = 0;
    // Set again for each row, because the first row's switch clears it.
    c_->flags |= kEntityNearCameraOnly;
    c_->SetOn(k.on);
    EXPECT_EQ(c_->visible, k.on);
    EXPECT_EQ(c_->shown, k.shown_after);
    EXPECT_EQ((c_->flags & kEntityNearCameraOnly) != 0, k.idle_flag_after);
  }
}

}  // namespace
}  // namespace object_test
