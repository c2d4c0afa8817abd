// The answers to a strike: where the parry starts the player's slow motion, which ways out of the answer
// keep it and which end it, the counter-hit's end, and the long parry's speed matched to the strike.
#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/world/world.h"
#include "tests/game/character/actions/engaged_fixture.h"

namespace action_test {
namespace {

class ExchangeAnswersTest : public EngagedTest {
 protected:
  // The world at full speed, then slowed as a parry slows it.
  void SlowMotion() {
    world_->ResetTimeScale();
    world_->UpdateTimeScale(0x4000);
    ASSERT_EQ(world_->actionTimeScale(), 0.25f);
  }
};

TEST_F(ExchangeAnswersTest, TheParrySlowsTheWorldAtItsNinthStepOnlyForThePlayerOnItsLastAnswer) {
  struct Case {
    const char* what;
    int32_t kind;
    bool last;  // the parry's last answer
    int32_t slowed_at;  // the animation step the slow motion starts at, -1 never
  };
  // Against an opponent that does not strike the parry plays at speed 1.0: 9.0 steps of time.
  const Case cases[] = {
      {"the player on its last answer", 4, true, 9},
      {"the player on another answer", 4, false, -1},
      {"another character on its last answer", 3, true, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(2 * kUnit, 139, -1, {}, {}, k.kind);
    world_->ResetTimeScale();
    ASSERT_EQ(Trace(p.a, 1)[0].action, 139);
    CharacterAction& parry = ActionOf(p.a, 139);
    ASSERT_EQ(parry.speed, 1.0f);
    ASSERT_GE(parry.extraAnimationCount, 2);
    parry.variant = k.last ? parry.extraAnimationCount - 1 : 0;
    int32_t slowed_at = -1;
    for (int i = 0; i < 40 && p.a.GetCurrentActionId() == 139 && slowed_at == -1; ++i) {
      p.a.Update();
      if (world_->actionTimeScale() != 1.0f) slowed_at = p.a.GetAnimationStep();
    }
    EXPECT_EQ(slowed_at, k.slowed_at);
    EXPECT_EQ(world_->actionTimeScale(), k.slowed_at == -1 ? 1.0f : 0.25f);
  }
}

TEST_F(ExchangeAnswersTest, AfterTheAnswerOnlyTheCounterHitKeepsThePlayersSlowMotionAndItsEndEndsIt) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t opponent_state;  // 3: the pushed strike, answered by 142
    int32_t next;
    float scale_after_answer;
  };
  const Case cases[] = {
      {"the player into the counter-hit", 4, 0, 141, 0.25f},
      {"the player into the push", 4, 3, 142, 1.0f},
      {"another character into the push", 3, 3, 142, 0.25f},
      {"another character into the counter-hit", 3, 0, 141, 0.25f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(2 * kUnit, 140, -1, {}, {}, k.kind);
    p.b.exchangeState = k.opponent_state;
    SlowMotion();
    ASSERT_EQ(Trace(p.a, 1)[0].action, 140);
    p.a.Update();
    ASSERT_EQ(p.a.GetCurrentActionId(), k.next);
    EXPECT_EQ(world_->actionTimeScale(), k.scale_after_answer);
    if (k.next != 141) continue;
    // The counter-hit's end: the player's slow motion ends, and every character's alert countdown runs.
    while (p.a.GetCurrentActionId() == 141) {
      p.a.aiCountdownA = 0;
      p.a.Update();
    }
    EXPECT_EQ(p.a.GetCurrentActionId(), 118);
    // Set to 78 as the counter-hit ends, and counted down once at the end of that step.
    EXPECT_EQ(p.a.aiCountdownA, 77);
    EXPECT_EQ(world_->actionTimeScale(), k.kind == 4 ? 1.0f : 0.25f);
  }
}

TEST_F(ExchangeAnswersTest, TheLongParryPlaysFasterThanTheStrikeItMatchesUpToItsLimit) {
  struct Case {
    const char* what;
    int32_t strike_left;  // the long strike's steps left when the parry starts; 0: as it starts
    bool capped;
  };
  const Case cases[] = {
      {"at the strike's start", 0, false},
      {"near the strike's end", 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(kUnit, -1, 130);
    p.b.Update();
    while (k.strike_left != 0 && p.b.GetCurrentActionId() == 130 &&
           p.b.GetAnimationStepLength() - p.b.GetAnimationStep() > k.strike_left)
      p.b.Update();
    ASSERT_EQ(p.b.GetCurrentActionId(), 130);
    Request(p.a, 149);
    p.a.Update();
    ASSERT_EQ(p.a.GetCurrentActionId(), 149);
    const float speed = ActionOf(p.a, 149).speed;
    // The speed that ends the parry together with the strike, as the parry matched it.
    ASSERT_EQ(p.a.SyncSpeedWithOpponent(), 1);
    const float matched = ActionOf(p.a, 149).speed;
    if (k.capped) {
      EXPECT_GT(matched * guest_data::kSyncSpeedFactor, guest_data::kSyncSpeedMax);
      EXPECT_EQ(speed, guest_data::kSyncSpeedMax);
    } else {
      EXPECT_LT(matched * guest_data::kSyncSpeedFactor, guest_data::kSyncSpeedMax);
      EXPECT_EQ(speed, matched * guest_data::kSyncSpeedFactor);
    }
  }
  // Against another strike nothing is matched: the parry keeps its own speed, 1.0 for one not the player.
  Pair p = Engaged(kUnit, -1, 118);
  p.b.Update();
  Request(p.a, 149);
  p.a.Update();
  ASSERT_EQ(p.a.GetCurrentActionId(), 149);
  EXPECT_EQ(ActionOf(p.a, 149).speed, 1.0f);
}

}  // namespace
}  // namespace action_test
