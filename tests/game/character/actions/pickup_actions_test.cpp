// Taking pickups (the attachment and the consumable, each held while it fades and released at its step)
// and the scripted animation played by name a number of times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/character/actions/pickup_actions.h"
#include "game/data/memory_stream.h"
#include "game/world/command_list.h"
#include "game/world/command_list_file.h"
#include "game/world/objects/attachment_pickup.h"
#include "game/world/objects/pickup_item.h"
#include "tests/game/character/actions/action_fixture.h"
#include "tests/support/world_files.h"

namespace action_test {
namespace {

// What one step of a held-object action leaves.
struct HoldStep {
  int32_t action;
  int32_t stepCount;
  float glowMix;
  bool held;
  std::vector<int32_t> sounds;
};

class PickupActionsTest : public ActionTest {
 protected:
  // A pickup in the actor's reach (the level owns it).
  template <class T>
  T& InReach(Character& c, int32_t code) {
    auto* item = new T(code, world_.get());
    item->glowMix = 1.0f;
    EXPECT_TRUE(world_->level->AddEntity(item));
    c.reachObject = item;
    return *item;
  }
  PickupItem& ItemInReach(Character& c, int32_t kind) {
    PickupItem& item = InReach<PickupItem>(c, kPickupItemTypeCode);
    item.kind = kind;
    return item;
  }

  // Each step as it ends (a step count of 1 is the action's first step).
  std::vector<HoldStep> TraceHold(Character& c, const GlowingPickup& item, int steps) {
    std::vector<HoldStep> out;
    for (int i = 0; i < steps; ++i) {
      const StepTrace s = Trace(c, 1).front();
      const CharacterAction* a = c.registry->CurrentAction();
      out.push_back({s.action, a->stepCount, item.glowMix, c.heldObject == &item, s.sounds});
    }
    return out;
  }
  static const HoldStep* At(const std::vector<HoldStep>& trace, int32_t action, int32_t step) {
    for (const HoldStep& s : trace) {
      if (s.action == action && s.stepCount == step) return &s;
    }
    return nullptr;
  }
  static bool Has(const HoldStep& s, int32_t sound) {
    for (int32_t n : s.sounds) {
      if (n == sound) return true;
    }
    return false;
  }
};

TEST_F(PickupActionsTest, AnAttachmentIsHeldFadesFromStep51AndIsReleasedAtStep101) {
  Character& taking = ActorIn(172);
  EXPECT_EQ(SequenceHead(Trace(taking, 200), 3), (std::vector<int32_t>{172, 173, 0}));

  Character& c = ActorIn(173);
  AttachmentPickup& item = InReach<AttachmentPickup>(c, kAttachmentPickupTypeCode);
  const std::vector<HoldStep> trace = TraceHold(c, item, 200);
  const HoldStep* first = At(trace, 173, 1);
  const HoldStep* before = At(trace, 173, 50);
  const HoldStep* fade_start = At(trace, 173, 51);
  const HoldStep* fade_end = At(trace, 173, 100);
  const HoldStep* release = At(trace, 173, 101);
  ASSERT_TRUE(first && before && fade_start && fade_end && release);
  EXPECT_TRUE(first->held);
  EXPECT_TRUE(Has(*first, 56));
  EXPECT_FLOAT_EQ(before->glowMix, 1.0f);
  EXPECT_FLOAT_EQ(fade_start->glowMix, 50.0f * guest_data::kHeldFadeRateA);
  EXPECT_FLOAT_EQ(fade_end->glowMix, 1.0f * guest_data::kHeldFadeRateA);
  EXPECT_TRUE(fade_end->held);
  EXPECT_FALSE(Has(*fade_end, 47));
  EXPECT_FALSE(release->held);
  EXPECT_TRUE(Has(*release, 47));
}

TEST_F(PickupActionsTest, AConsumablesKindChoosesTheAnimationAndItIsReleasedAtStep59) {
  struct Case {
    int32_t kind;
    uint8_t slot;  // of Action175's own animations
  };
  for (const Case& k : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{5, 2}, Case{6, 0}}) {
    SCOPED_TRACE(k.kind);
    Character& c = ActorIn(175);
    PickupItem& item = ItemInReach(c, k.kind);
    const std::vector<HoldStep> trace = TraceHold(c, item, 70);
    EXPECT_EQ(ActionOf(c, 175).mainAnimation, AnimationIndex(c, AnimationName(Anim(175, k.slot))));
    const HoldStep* first = At(trace, 175, 1);
    const HoldStep* before = At(trace, 175, 23);
    const HoldStep* fade_start = At(trace, 175, 24);
    const HoldStep* fade_end = At(trace, 175, 58);
    const HoldStep* release = At(trace, 175, 59);
    ASSERT_TRUE(first && before && fade_start && fade_end && release);
    EXPECT_TRUE(first->held);
    EXPECT_FLOAT_EQ(before->glowMix, 1.0f);
    EXPECT_TRUE(Has(*fade_start, 35));
    EXPECT_FLOAT_EQ(fade_start->glowMix, 35.0f * guest_data::kHeldFadeRateB);
    EXPECT_FLOAT_EQ(fade_end->glowMix, 1.0f * guest_data::kHeldFadeRateB);
    EXPECT_TRUE(fade_end->held);
    // The release at step 59 lets the item go: its glow is reset to the released mix and stays there.
    EXPECT_FLOAT_EQ(release->glowMix, guest_data::kPickupGlowMixReleased);
    EXPECT_FLOAT_EQ(trace.back().glowMix, guest_data::kPickupGlowMixReleased);
  }
}

TEST_F(PickupActionsTest, NothingInReachIsNeitherHeldNorFaded) {
  Character& c = ActorIn(175);
  const std::vector<StepTrace> trace = Trace(c, 70);
  EXPECT_EQ(c.heldObject, nullptr);
  EXPECT_EQ(ActionOf(c, 175).mainAnimation, AnimationIndex(c, AnimationName(Anim(175))));
  EXPECT_EQ(StepsWithSound(trace, 35).size(), 1u);
}

// The scripted animation: how many times it plays, where the character ends, and whether the action
// still has an animation (what the command list waits on).
TEST_F(PickupActionsTest, TheScriptedAnimationPlaysItsCountThenClearsAndFollowsUpWhenAsked) {
  struct Case {
    const char* what;
    const char* animation;
    int32_t repeats;
    uint8_t follow_up;
    int plays;  // -1: without end
    int32_t final_action;
  };
  // A still animation of the actor: a walking one would carry the character off the level meanwhile.
  for (const Case& k : {Case{"once, back to standing", "RollBack", 1, 1, 1, 0},
                        Case{"three times, staying", "RollBack", 3, 0, 3, 176},
                        Case{"without end", "RollBack", 0, 1, -1, 176},
                        Case{"an animation the model lacks", "NoSuchAnimation", 2, 1, 0, 176}}) {
    SCOPED_TRACE(k.what);
    // Its controller stays for the whole run (one that runs out takes the character out of the action).
    Character& c = Actor(Commands({{{}, 500}}));
    c.Update();
    c.PlayScriptedAnimation(k.animation, k.repeats, k.follow_up);
    int plays = 0;
    int32_t last_step = -1;
    for (int i = 0; i < 400; ++i) {
      c.Update();
      const CharacterAction* a = c.registry->CurrentAction();
      // A new play starts its step count again.
      const bool playing = c.GetCurrentActionId() == 176 && a->mainAnimation != -1;
      if (playing && (last_step == -1 || a->stepCount <= last_step)) ++plays;
      last_step = playing ? a->stepCount : -1;
    }
    EXPECT_EQ(c.GetCurrentActionId(), k.final_action);
    if (k.plays == -1) {
      EXPECT_GE(plays, 5);
      EXPECT_EQ(c.IsAction176Unanimated(), 0);
      c.RequestAction(0);
      c.Update();
      EXPECT_EQ(c.GetCurrentActionId(), 0);
    } else {
      EXPECT_EQ(plays, k.plays);
      EXPECT_EQ(c.IsAction176Unanimated(), 1);
    }
  }
}

// The command list's scripted-animation command on a character with the real action 176: it turns the
// character when asked, requests the animation once, and is busy until the animation's plays are over.
TEST_F(PickupActionsTest, TheScriptedAnimationCommandPlaysOnceAndWaitsForTheAnimation) {
  using world_files::S;
  using world_files::W;
  Character& c = Actor();
  c.Update();
  const archive_builder::Bytes bytes = world_files::CommandListBytes({{1, 0, {S("RollBack"), W(2), W(1), W(1)}}});
  MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
  std::vector<CommandRecord> records;
  ASSERT_TRUE(ReadCommandListFile(stream, &records));
  CommandList list(records);
  list.Start();
  c.SetTimeOrLink(&list);
  c.Update();
  c.Update();
  EXPECT_EQ(c.facing, -1);
  EXPECT_EQ(c.GetCurrentActionId(), 176);
  EXPECT_EQ(list.busy, 1);
  int requests = 0;
  int busy_steps = 0;
  for (int i = 0; i < 200 && list.busy != 0; ++i) {
    c.Update();
    ++busy_steps;
    EXPECT_EQ(c.facing, -1);  // turned once only
    requests += c.GetCurrentActionId() == 176 && c.registry->CurrentAction()->stepCount == 1 ? 1 : 0;
  }
  EXPECT_EQ(list.busy, 0);
  // Two plays of an 18-step animation, the second entered anew; then back to standing.
  EXPECT_EQ(requests, 1);
  EXPECT_GT(busy_steps, 18);
  EXPECT_EQ(c.GetCurrentActionId(), 0);
  c.SetTimeOrLink(nullptr);
}

}  // namespace
}  // namespace action_test
