// The action base (animation, flags, the two tables, the end of an action) and the registry.
#include <gtest/gtest.h>

#include <set>

#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/controller_calls.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

using Scripted = std::function<void(CharacterAction&)>;

ActionTransition Go(int32_t target, uint8_t mode = 0) { return {&Character::GoToAction, target, 0, mode}; }

TEST(ActionRegistryTest, EveryIdHoldsItsOwnActionBuiltInMemberOrder) {
  for (ActionScript& s : Scripts()) s = {};
  std::vector<int> set_up;
  for (int id = 0; id < kActionCount; ++id) Scripts()[id].setup = [&set_up, id](CharacterAction&) { set_up.push_back(id); };
  Character character(3, nullptr);
  const ActionClassTable classes = AllPlaceholders();
  ActionRegistry registry(&character, classes);
  std::set<const State*> distinct;
  for (int id = 0; id < kActionCount; ++id) {
    ASSERT_NE(registry.GetState(id), nullptr) << id;
    EXPECT_EQ(registry.GetState(id)->GetId(), id);
    EXPECT_EQ(registry.GetAction(id)->registry, &registry);
    EXPECT_EQ(registry.GetAction(id)->character, &character);
    distinct.insert(registry.GetState(id));
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kActionCount));
  EXPECT_EQ(registry.missing(), 0);

  // Set-ups run in member order; the registry sets up 177, 178, 189 and 190 itself.
  std::vector<int> expected;
  for (int id : ActionMemberOrder()) {
    if (id != 177 && id != 178 && id != 189 && id != 190) expected.push_back(id);
  }
  EXPECT_EQ(set_up, expected);
  const std::vector<int16_t> order(ActionMemberOrder().begin(), ActionMemberOrder().end());
  EXPECT_EQ(std::vector<int16_t>(order.begin() + 8, order.begin() + 21),
            (std::vector<int16_t>{8, 16, 17, 18, 19, 9, 10, 11, 12, 13, 14, 15, 20}));
  EXPECT_EQ(std::vector<int16_t>(order.begin() + 160, order.begin() + 172),
            (std::vector<int16_t>{160, 163, 164, 165, 161, 162, 166, 167, 170, 168, 169, 171}));
  EXPECT_EQ(registry.GetAction(177)->flags, 0u);
  EXPECT_EQ(registry.GetAction(178)->flags, kActionInheritFlags);
  EXPECT_EQ(registry.GetAction(189)->flags, 0u);
  EXPECT_EQ(registry.GetAction(190)->flags, 0u);
  EXPECT_EQ(registry.GetAction(5)->flags, kActionInheritFlags);  // the base default
  for (ActionScript& s : Scripts()) s = {};
}

TEST(ActionRegistryTest, IdsWithoutAClassStayEmptyAndARequestForOneChangesNothing) {
  Character character(3, nullptr);
  ActionClassTable classes;
  classes.classes[0] = &MakePlaceholder<0>;
  classes.classes[2] = &MakePlaceholder<2>;
  classes.classes[6] = &MakePlaceholder<5>;  // reports 5: refused, and 5 keeps no class
  ActionRegistry registry(&character, classes);
  EXPECT_EQ(registry.missing(), kActionCount - 2);
  EXPECT_EQ(registry.GetState(5), nullptr);
  EXPECT_EQ(registry.GetState(6), nullptr);
  registry.RequestState(1);
  EXPECT_EQ(registry.GetCurrentStateId(), -1);
  registry.RequestState(0);
  registry.Update();
  registry.RequestState(2);
  registry.RequestState(1);  // a later request for an empty id cancels the earlier one
  registry.Update();
  EXPECT_EQ(registry.GetCurrentStateId(), 0);
}

class ActionBaseTest : public CharacterTest {};

TEST_F(ActionBaseTest, AnimationsAreFoundByNameAndTheExtraListRefusesANinth) {
  Scripts()[0].setup = [](CharacterAction& a) {
    a.SetAnimation("Walk", 0x14CCC);
    a.SetAnimation("Missing", 0xC000);  // keeps Walk, still sets the speed
    for (const char* name : {"Stand", "Missing", "Turn", "Step", "Walk", "Stand", "Turn", "Step", "Hidden", "Walk"}) {
      a.AddAnimation(name);
    }
  };
  Character& c = Fresh();
  CharacterAction* a = c.registry->GetAction(0);
  EXPECT_EQ(a->mainAnimation, c.FindAnimation("Walk"));
  EXPECT_FLOAT_EQ(a->speed, 0.75f);
  EXPECT_EQ(a->extraAnimationCount, 8);
  EXPECT_EQ(a->extraAnimations[0], c.FindAnimation("Stand"));
  EXPECT_EQ(a->extraAnimations[1], c.FindAnimation("Turn"));  // the missing name was overwritten
  EXPECT_EQ(a->extraAnimations[7], c.FindAnimation("Hidden"));
  // The registry's own set-up of 190: its animation at 1.2.
  EXPECT_EQ(c.registry->GetAction(190)->mainAnimation, c.FindAnimation(guest_data::kHiddenStartAnimationName));
  EXPECT_FLOAT_EQ(c.registry->GetAction(190)->speed, static_cast<float>(0x13333) * guest_data::kFixedScale);

  Scripts()[0].setup = [](CharacterAction& a) { a.SetAnimation("Walk", 0x10000); };
  Character& fast = Fresh({}, 2 * kUnit, 0, PlainRecord(), 10);
  EXPECT_FLOAT_EQ(fast.registry->GetAction(0)->speed, guest_data::kKind10SpeedFactor);
}

TEST_F(ActionBaseTest, CommandEntriesFireByModeAndFacingAndSkipTheSkippedEntry) {
  struct Case {
    const char* what;
    uint32_t facing;  // record word: 0 faces -1
    ActionTransition entry;
    int entry_index;
    bool end_table;
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> actions;  // per step
  };
  const Case cases[] = {
      {"held, mode 0, fires on the first held step", 1, Go(7), 0, false, {{}, {0}}, {0, 0, 7}},
      {"facing -1: command 0 is entry 2", 0, Go(7), 2, false, {{0}}, {0, 7}},
      {"facing -1: entry 0 answers command 2", 0, Go(7), 0, false, {{0}, {2}}, {0, 0, 7}},
      {"facing -1 never remaps command 5", 0, Go(7), 5, false, {{5}}, {0, 7}},
      {"mode 1 waits for a fresh start", 1, Go(7, 1), 4, false, {{}, {4}, {4}}, {0, 0, 7}},
      {"end table mode 0 fires while not held, from the first step", 1, Go(7), 6, true, {}, {0, 7}},
      {"end table mode 1 fires on release", 1, Go(7, 1), 6, true, {{6}, {6}, {}}, {0, 0, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scripts()[0].setup = [&c](CharacterAction& a) {
      a.SetAnimation("Stand", 0x10000);
      (c.end_table ? a.commandEndTransitions : a.commandTransitions)[c.entry_index] = c.entry;
    };
    CharacterRecord record = PlainRecord();
    record.facing = c.facing;
    Character& ch = Fresh(c.commands, 2 * kUnit, 0, record);
    EXPECT_EQ(Actions(ch, static_cast<int>(c.actions.size())), c.actions);
  }

  // An entry whose index is the skipped transition never fires until the next Enter; the handler that set
  // it returns 0, so the scan goes on to the entries after it.
  Scripts()[0].setup = [](CharacterAction& a) {
    a.SetAnimation("Stand", 0x10000);
    a.commandTransitions[4] = {&Character::SkipCommand, 6, 0, 0};
    a.commandTransitions[6] = Go(7);
    a.commandTransitions[8] = Go(9);
  };
  Character& skipping = Fresh({{4, 6}, {4, 6}, {6}});
  EXPECT_EQ(Actions(skipping, 3), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(skipping.skippedTransition, 6);
}

TEST_F(ActionBaseTest, TheEndComesAfterTheAnimationsLastStepOrAtOnceWithoutOne) {
  // Stand lasts 1 s at 1/60 s a step; the end test looks a step and a half ahead of the advanced position.
  Scripts()[0].setup = [](CharacterAction& a) {
    a.SetAnimation("Stand", 0x10000);
    a.endTransition = Go(3);
  };
  Scripts()[3].setup = [](CharacterAction& a) { a.endTransition = Go(0); };  // no animation: ends at once
  Character& c = Fresh();
  std::vector<int32_t> actions = Actions(c, 61);
  EXPECT_EQ(c.registry->GetAction(3)->stepCount, 1);
  int first_three = -1;
  for (size_t i = 0; i < actions.size() && first_three < 0; ++i)
    if (actions[i] == 3) first_three = static_cast<int>(i);
  EXPECT_EQ(first_three, 59);  // the end fired on step 58's update: 58/60 + 1.5/60 > 1
  EXPECT_EQ(actions[60], 0);   // 3 requested 0 on its only step

  // A queued action is requested at the end even on a step a transition fired, and the end transition
  // then does not run.
  Scripts()[0].setup = [](CharacterAction& a) {
    a.commandTransitions[4] = {&Character::QueueAction, 11, 0, 0};
    a.commandTransitions[5] = Go(12);
    a.endTransition = Go(13);
  };
  Scripts()[3] = {};
  Character& queued = Fresh({{4, 5}});
  EXPECT_EQ(Actions(queued, 2), (std::vector<int32_t>{0, 11}));
  EXPECT_EQ(queued.queuedAction, -1);
}

TEST_F(ActionBaseTest, EnterTakesTheFlagsAnchorsTheGroupAndReinjectsTheBufferedCommand) {
  Scripts()[0].setup = [](CharacterAction& a) {
    a.flags = 0x40;  // moves by actionVelocityX
    a.commandTransitions[4] = {&Character::BufferCommand, 0, 0, 0};  // returns 0: the scan goes on
    a.commandTransitions[5] = Go(1);
  };
  Scripts()[1].setup = [](CharacterAction& a) {
    a.SetAnimation("Stand", 0x10000);
    a.flags = kActionAnchor | 0x40;
    a.commandTransitions[0] = Go(2, 1);  // the buffered direction counts as started
  };
  Scripts()[2].setup = [](CharacterAction& a) {
    a.SetAnimation("Stand", 0x10000);  // flags 0x100: the anchored flags stay in force
    a.commandTransitions[9] = Go(4);
  };
  Scripts()[4].setup = [](CharacterAction& a) {
    a.SetAnimation("Stand", 0x10000);
    a.flags = 0x40;
  };
  Character& c = Fresh({{4, 5}, {}, {}, {9}, {}});
  c.actionVelocityX = 0x1000;
  const int32_t x0 = c.x;
  struct Expected {
    int32_t action;
    uint32_t flags;
    int32_t buffered, x, draw_x, previous;
  };
  const Expected steps[] = {
      {0, 0x40, 0, x0 + 0x1000, x0 + 0x1000, 0},
      // Entering the anchored group: the position stays, the presented one carries the motion.
      {1, kActionAnchor | 0x40, -1, x0 + 0x1000, x0 + 0x2000, 0},
      // 1's Exit restores the presented position (2's own flags lack the anchor); 2 keeps 1's flags.
      {2, kActionAnchor | 0x40, -1, x0 + 0x2000, x0 + 0x3000, 1},
      {2, kActionAnchor | 0x40, -1, x0 + 0x2000, x0 + 0x4000, 1},
      {4, 0x40, -1, x0 + 0x3000, x0 + 0x3000, 2},
  };
  for (const Expected& e : steps) {
    if (e.action == 1) c.drawX = INT32_MIN;  // entering the group takes the position, not the last presented one
    c.Update();
    SCOPED_TRACE(e.action);
    EXPECT_EQ(c.GetCurrentActionId(), e.action);
    EXPECT_EQ(c.actionFlags, e.flags);
    EXPECT_EQ(c.bufferedCommand, e.buffered);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.drawX, e.draw_x);
    EXPECT_EQ(c.previousAction, e.previous);
  }
}

TEST_F(ActionBaseTest, AnExitMayReplaceTheActionTheRegistryEnters) {
  Scripts()[0].setup = [](CharacterAction& a) { a.commandTransitions[4] = Go(1); };
  Scripts()[0].before_exit = [](CharacterAction& a) { static_cast<PlaceholderAction&>(a).Redirect(2); };
  Scripts()[2].setup = [](CharacterAction& a) { a.SetAnimation("Turn", 0x10000); };
  Character& c = Fresh({{4}});
  c.Update();
  c.SetAnimationSkipWindow(64);
  c.Update();
  EXPECT_EQ(c.GetCurrentActionId(), 2);
  EXPECT_EQ(c.skipFrom, -1) << "an Exit drops a pending skip";
  EXPECT_EQ(c.previousAction, 0);
  EXPECT_FALSE(c.registry->GetAction(1)->entered());
}

// The cross-fades the model is asked for.
class BlendRecorder : public ControllerCalls {
 public:
  uint32_t KeyTrackWeight(GfxAnimController* c, uint32_t track, float weight, double start, double duration) override {
    if (weight == guest_data::kUnitValue) durations.push_back(duration);
    return ControllerCalls::KeyTrackWeight(c, track, weight, start, duration);
  }
  std::vector<double> durations;
};

TEST_F(ActionBaseTest, EnterCrossFadesOnlyWhenTheFacingIsTheOneOfTheLastEnter) {
  for (int id : {0, 1}) {
    Scripts()[id].setup = [id](CharacterAction& a) {
      a.SetAnimation(id == 0 ? "Stand" : "Walk", 0x10000);
      a.blendTime = 0.25f;
      a.commandTransitions[4] = Go(1 - id, 1);
    };
  }
  Character& c = Fresh({{4}, {}, {4}, {}});
  BlendRecorder recorder;
  c.model->calls = &recorder;
  c.Update();  // 0 enters; enterFacing was 0, the facing +1: no cross-fade
  c.Update();  // 1 enters at the same facing as 0's Enter: a cross-fade of its blend time
  c.facing = -1;
  c.Update();
  c.Update();  // 0 enters at another facing: the default blend time, no cross-fade
  EXPECT_EQ(c.GetCurrentActionId(), 0);
  EXPECT_EQ(c.enterFacing, -1);
  EXPECT_EQ(recorder.durations, (std::vector<double>{0.25}));
  c.model->calls = DefaultControllerCalls();
}

}  // namespace
}  // namespace character_test
