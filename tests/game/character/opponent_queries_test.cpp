// What characters ask about an opponent: the distance between reference points, the distance classes,
// the way to an engageable contact, the exchange range, the last-health window and the speeds that follow
// the opponent's strike.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

// The floor of the first sample region, x 0 to 5.
const std::vector<MapSegment> kRoomFloor = {{0, -1, 6}};

// Each test builds its own world through Pair and then sets the fields it needs directly on the
// two characters. The pointers a_ and o_ are null until Pair has run.
class OpponentQueriesTest : public DecisionTest {
 protected:
  // A character of the player's side at 1.0 and one of the other side at `other_x`, each the other's
  // opponent, on the first sample region's floor.
  void Pair(double other_x) {
    World& world = Begin();
    a_ = &Add(world, U(1), 0);
    CharacterRecord r = PlainRecord();
    // The side is the only change from the plain record that the first character gets, and makes
    // the second one its adversary.
    r.side = 1;
    o_ = &Add(world, U(other_x), 0, r);
    // Comes after both characters are added, and gives the world its floor with no walls.
    Finish(world, kRoomFloor, {});
    a_->opponent = o_;
    o_->opponent = a_;
  }
  Character* a_ = nullptr;
  Character* o_ = nullptr;
};

TEST_F(OpponentQueriesTest, DistancesRunBetweenReferencePointsAndFallIntoClasses) {
  Pair(2);
  Character& a = *a_;
  Character& o = *o_;
  struct Case {
    const char* what;
    double ax, ox;       // positions
    double a_ref, o_ref;  // reference offsets
    int32_t a_action, o_action;
    // Used in place of the current position while a character is in a strike action. In the
    // striker's case x is 3 but the strike began at 1, so the distance is 2.5 - 1 = 1.5 and not
    // 0.5.
    double a_start, o_start;  // exchange start x
    int32_t a_kind;
    // The gap between the two reference points, without a sign. Offsets of 0.25 and -0.25 move the
    // points to 1.25 and 2.25, which leaves 1.0.
    int32_t distance;
    // The limits themselves are outside: reach ends at 0x19999, or at 0x13333 against an opponent
    // in 159, and range at 0x3C000. In the last case the references are 1.2 apart, but the
    // positions 2.7, which is enough for far.
    uint8_t reach, near, range, far;
  };
  const Case cases[] = {
      {"plain positions", 1, 2.5, 0, 0, 0, 0, 0, 0, 3, U(1.5), 1, 1, 1, 0},
      {"the reference offsets count", 1, 2.5, 0.25, -0.25, 0, 0, 0, 0, 3, U(1.0), 1, 1, 1, 0},
      {"exactly 1.6 is out of reach", 1, 1 + 0x19999 / 65536.0, 0, 0, 0, 0, 0, 0, 3, 0x19999, 0, 1, 1, 0},
      {"against an opponent hit (159), 1.2 is out of reach", 1, 1 + 0x13333 / 65536.0, 0, 0, 0, 159, 0, 0, 3,
       0x13333, 0, 1, 1, 0},
      {"just under 1.2 against a hit opponent", 1, 1 + 0x13332 / 65536.0, 0, 0, 0, 159, 0, 0, 3, 0x13332, 1, 1, 1,
       0},
      {"a striker measures from where its strike began", 3, 2.5, 0, 0, 134, 0, 1, 0, 3, U(1.5), 1, 1, 1, 0},
      {"two strikers both from their starts", 4, 0, 0, 0, 125, 148, 1, 3.5, 3, U(2.5), 0, 0, 1, 1},
      {"kind 10 reaches 0.3 further along its facing", 1, 3.5, 0, 0, 0, 0, 0, 0, 10, U(2.5) - 19660, 0, 0, 1, 0},
      {"2.13 is not near", 1, 1 + 139591 / 65536.0, 0, 0, 0, 0, 0, 0, 3, 139591, 0, 0, 1, 0},
      {"3.75 is out of range", 1, 4.75, 0, 0, 0, 0, 0, 0, 3, 0x3C000, 0, 0, 0, 1},
      {"far compares plain positions, not references", 1, 3.7, 1.5, 0, 0, 0, 0, 0, 3, U(1.2), 1, 1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    a.x = U(k.ax);
    o.x = U(k.ox);
    a.referenceOffsetX = U(k.a_ref);
    o.referenceOffsetX = U(k.o_ref);
    Reset(a, k.a_action);
    Reset(o, k.o_action);
    a.exchangeStartX = U(k.a_start);
    o.exchangeStartX = U(k.o_start);
    a.kind = k.a_kind;
    a.opponent = &o;
    EXPECT_EQ(a.GetOpponentDistance(), k.distance);
    EXPECT_EQ(a.IsOpponentInReach(), k.reach);
    EXPECT_EQ(a.IsOpponentNear(), k.near);
    EXPECT_EQ(a.IsOpponentWithinRange(), k.range);
    EXPECT_EQ(a.IsOpponentFar(), k.far);
  }

  // No opponent: the distance is -1, yet nothing counts as in reach, near or within range.
  a.opponent = nullptr;
  EXPECT_EQ(a.GetOpponentDistance(), -1);
  EXPECT_EQ(a.IsOpponentInReach(), 0);
  EXPECT_EQ(a.IsOpponentNear(), 0);
  EXPECT_EQ(a.IsOpponentWithinRange(), 0);
  // Far is the one class that holds without an opponent, so a caller can't take it as proof that
  // there is one.
  EXPECT_EQ(a.IsOpponentFar(), 1);
  EXPECT_EQ(a.IsWithinExchangeRange(), 0);

  // A gap wider than 32 bits is no distance at all.
  a.kind = 3;
  Reset(a, 0);
  Reset(o, 0);
  a.opponent = &o;
  a.referenceOffsetX = 0;
  o.referenceOffsetX = 0;
  // The gap is 4294967285, more than an int32_t can hold. The answer is 0, which differs from the
  // -1 for a missing opponent.
  a.x = INT32_MIN + 5;
  o.x = INT32_MAX - 5;
  EXPECT_EQ(a.GetOpponentDistance(), 0);
}

TEST_F(OpponentQueriesTest, AnExchangeHoldsTheDistanceItBeganAtAndTheStrikersRange) {
  Pair(2.5);
  Character& a = *a_;
  Character& o = *o_;
  // Set beforehand, so the 0 expected below must come from the new exchange.
  o.strikeReacted = 1;
  Reset(a, 134);
  a.BeginOpponentExchange(0x19999);
  EXPECT_EQ(a.exchangeState, 0);
  EXPECT_EQ(a.exchangeArg, 0x19999);
  // The striker's place is kept at the start of the exchange; later distances count from it while
  // the strike lasts.
  EXPECT_EQ(a.exchangeStartX, U(1));
  EXPECT_EQ(o.strikeReacted, 0) << "the defender may react to the new strike";
  a.x = U(2.2);  // the strike's animation carries the striker on
  // Still 2.5 - 1.0; from the current position it would be only 0.3.
  EXPECT_EQ(a.GetOpponentDistance(), U(1.5));
  EXPECT_EQ(a.IsWithinExchangeRange(), 1);
  EXPECT_EQ(o.IsWithinExchangeRange(), 1) << "the defender is reached by the striker's range";
  // The distance must be strictly less than the range, so 1.5 against 1.5 fails, while 1.5 against
  // 0x19999 held.
  a.exchangeArg = U(1.5);
  EXPECT_EQ(a.IsWithinExchangeRange(), 0);
  EXPECT_EQ(o.IsWithinExchangeRange(), 0);
  Reset(a, 0);
  // Out of the strike the distance is 0.3, well below the 1.5 still stored, yet the answer is 0:
  // the range counts only during a strike.
  EXPECT_EQ(a.IsWithinExchangeRange(), 0) << "no strike, no range";

  // Without an opponent a strike sets itself up alone.
  a.opponent = nullptr;
  a.BeginOpponentExchange(0x22147);
  EXPECT_EQ(a.exchangeArg, 0x22147);
}

TEST_F(OpponentQueriesTest, TheLastHealthPointHoldsForAMinuteOfTheDuel) {
  Pair(2);
  Character& player = *a_;
  Character& foe = *o_;
  // A minute is 3600 steps. Counted from 1401, 3599 have passed and the answer is yes; from 1400
  // it is exactly 3600 and the answer is no.
  player.world->stepCount = 5000;
  struct Case {
    const char* what;
    Character* who;
    int32_t health, who_kind, other_kind;
    int32_t other_max, other_health, strike_hits;
    // The player's minute runs from the other's engageStep, an AI character's from its own. An own
    // value of -1 stands for none yet and is replaced by the current step, 5000.
    int32_t own_engage, other_engage;
    uint8_t result;
    int32_t own_engage_after;
  };
  Character* p = &player;
  Character* f = &foe;
  const Case cases[] = {
      {"the player within the minute", p, 1, 3, 3, 3, 3, 0, 100, 1401, 1, 100},
      {"the player at the minute", p, 1, 3, 3, 3, 3, 0, 100, 1400, 0, 100},
      {"the player after the foe lost two", p, 1, 3, 3, 3, 1, 0, 100, 4999, 0, 100},
      {"more than one point left", p, 2, 3, 3, 3, 3, 0, 100, 4999, 0, 100},
      {"kind 6 never", p, 1, 6, 3, 3, 3, 0, 100, 4999, 0, 100},
      {"against kind 10 never", p, 1, 3, 10, 3, 3, 0, 100, 4999, 0, 100},
      {"a special model never", p, 1, 9, 3, 3, 3, 0, 100, 4999, 0, 100},
      {"against a special model always, recording the step", p, 1, 3, 8, 3, 3, 0, -1, -1, 1, 5000},
      {"the first ask records the step even when it says no", p, 1, 3, 3, 3, 1, 0, -1, 4999, 0, 5000},
      {"an AI character from its own engage", f, 1, 3, 3, 3, 3, 0, 1401, -1, 1, 1401},
      {"an AI character that has hit", f, 1, 3, 3, 3, 3, 1, 1401, -1, 0, 1401},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character* other = k.who == p ? f : p;
    k.who->health = k.health;
    k.who->kind = k.who_kind;
    other->kind = k.other_kind;
    other->maxHealth = k.other_max;
    other->health = k.other_health;
    k.who->strikeHits = k.strike_hits;
    k.who->engageStep = k.own_engage;
    other->engageStep = k.other_engage;
    EXPECT_EQ(k.who->IsLastHealthWithinTime(), k.result);
    // The question has a side effect, so the stored step is checked together with the answer.
    EXPECT_EQ(k.who->engageStep, k.own_engage_after);
  }
  player.opponent = nullptr;
  player.health = 1;
  player.kind = 3;
  EXPECT_EQ(player.IsLastHealthWithinTime(), 0) << "no opponent";
}

TEST_F(OpponentQueriesTest, PushesAction160AndTheAnswersOfACharacterWithoutAnAiController) {
  Pair(2);
  Character& a = *a_;
  Character& o = *o_;
  EXPECT_EQ(a.CanBePushed(), 1);
  // A nonzero result of the object test stands for something in the way, and is cleared again so
  // that the kinds below are refused for their own sake.
  a.objectTestResult = 1;
  EXPECT_EQ(a.CanBePushed(), 0) << "against a wall";
  a.objectTestResult = 0;
  for (int32_t kind : {10, 8, 9}) {
    a.kind = kind;
    EXPECT_EQ(a.CanBePushed(), 0) << kind;
  }
  a.kind = 3;

  Reset(o, 160);
  EXPECT_EQ(a.IsOpponentInAction160(), 1);
  for (int32_t kind : {10, 6}) {
    a.kind = kind;
    EXPECT_EQ(a.IsOpponentInAction160(), 0) << kind;
  }
  a.kind = 3;
  Reset(o, 159);
  EXPECT_EQ(a.IsOpponentInAction160(), 0);
  a.opponent = nullptr;
  EXPECT_EQ(a.IsOpponentInAction160(), 0);

  // The AI's values come from its controller; a scripted one (or none) answers nothing, and no chance
  // is drawn for it.
  a.opponent = &o;
  a.exchangeArg = 0x19999;
  o.sideIndex = 0;
  SeedGameRand(3);
  // Comparing the generator's state shows that no number was drawn; an extra draw would shift
  // every random choice after it.
  const uint32_t before = GameRandState();
  EXPECT_EQ(a.RollExchangeChance(), 0);
  EXPECT_EQ(GameRandState(), before);
  EXPECT_EQ(a.GetExchangeTarget(), 0);
  EXPECT_EQ(o.GetExchangeTarget(), 0);
  EXPECT_EQ(o.GetControllerDelaySteps(), 0);
  EXPECT_EQ(a.GetControllerDelaySteps(), 0) << "no side index";
}

TEST_F(OpponentQueriesTest, AStrikeTimesTheDefendersAnimationToItsRemainingSteps) {
  // The scripts are set before the characters enter these actions, because the setup is what gives
  // an action its animation and speed.
  Scripts()[134].setup = [](CharacterAction& act) { act.SetAnimation("Walk", 0x10000); };
  Scripts()[5].setup = [](CharacterAction& act) { act.SetAnimation("Turn", 0x8000); };
  Pair(2);
  Character& a = *a_;
  Character& o = *o_;
  Enter(a, 5);  // Turn (0.5 s) at half speed
  CharacterAction* own = a.registry->CurrentAction();

  // A value that neither outcome produces, so both the reset and the new speed can be told from
  // it.
  own->speed = 3.0f;
  EXPECT_EQ(a.SyncSpeedWithOpponent(), 0) << "the opponent does not strike";
  EXPECT_EQ(own->speed, guest_data::kDefaultActionSpeed) << "the speed is reset whatever follows";

  Enter(o, 134);
  // Runs the strike until 20 steps are left. The limit of 200 ends the loop if that point is never
  // reached, and the assertion below then reports it.
  for (int i = 0; i < 200 && o.GetAnimationStepLength() - o.GetAnimationStep() > 20; ++i) o.Update();
  ASSERT_EQ(o.GetAnimationStepLength() - o.GetAnimationStep(), 20);
  EXPECT_EQ(a.SyncSpeedWithOpponent(), 1);
  // Turn lasts half a second, 30 steps at 60 a second. The half speed it was entered with doesn't
  // count, otherwise the result would be 60 / 20.
  EXPECT_FLOAT_EQ(own->speed, 30.0f / 20.0f) << "the 30 steps of Turn over the strike's 20";

  a.opponent = nullptr;
  own->speed = 3.0f;
  EXPECT_EQ(a.SyncSpeedWithOpponent(), 0);
  EXPECT_EQ(own->speed, guest_data::kDefaultActionSpeed);
  own->speed = 3.0f;
  a.SyncSpeedWithControllerDelay();
  EXPECT_EQ(own->speed, guest_data::kDefaultActionSpeed) << "no controller delay";
}

TEST_F(OpponentQueriesTest, AContactIsReachableWhileNoFloorEndOrTrapLiesBetween) {
  Pair(3);
  Character& a = *a_;
  Character& o = *o_;
  CollisionMap& map = *a.world->collisionMap;
  // Set by hand, because no region change has run here to find the contact.
  a.contact = &o;
  EXPECT_EQ(a.FindReachableOpponent(), &o);
  // The wall at 2 stands between the characters at 1 and 3, but only the floor decides whether the
  // way is open.
  SetSegments(map, {{0, -1, 6}}, {{2, 0, 3}});
  EXPECT_EQ(a.FindReachableOpponent(), &o) << "a wall does not end the way";
  SetSegments(map, {{0, -1, 2}, {0, 3, 6}}, {});
  EXPECT_EQ(a.FindReachableOpponent(), nullptr) << "the floor ends at 2";
  // The whole floor is put back, so the refusals below can only come from health and facing.
  SetSegments(map, kRoomFloor, {});
  o.health = 0;
  EXPECT_EQ(a.FindReachableOpponent(), nullptr) << "the world's candidate is alive";
  // Alive again, so the last refusal is due to the facing alone: the contact is to the right and
  // the character looks left.
  o.health = 3;
  a.facing = -1;
  EXPECT_EQ(a.FindReachableOpponent(), nullptr) << "the world's candidate is faced";
}

}  // namespace
}  // namespace character_test
