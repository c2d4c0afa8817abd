// The common form of the action classes: a set-up row applied, the built classes under their ids with
// their names, the variant helpers, the self-transition and the taken flag of an Enter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/character/actions/action_setup_table.h"
#include "game/character/actions/standing_actions.h"
#include "game/framework/game_rand.h"
#include "game/render/model/animated_model.h"
#include "platform/quor/kernel/kernel_control.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

using character_test::PlainRecord;

// Tests of how action set-up rows become action objects and how those actions then behave. Rows
// flow through ApplySetup into an action's fields, which are compared with literal values; the
// plain suites read the set-up table without a character. Tests on this fixture take a character
// from Actor(), whose first call also starts the world, and reach its actions through the
// registry. Behaviour tests request an id and then call Update, since a request takes effect in
// the next step. The random state and the virtual clock are shared by everything that runs, so
// tests that depend on them seed or advance them explicitly.
class ActionCommonFormTest : public ActionTest {};

// Folds the four fields into one result, so a failure says which entry is wrong but not which
// field differs.
bool SameEntry(const ActionTransition& t, TransitionHandler handler, int32_t target, int32_t argument, uint8_t mode) {
  return t.handler == handler && t.target == target && t.argument == argument && t.mode == mode;
}

// Used beside SameEntry: that shows the expected slots are right, this shows that no further slot
// was filled. Taking the array by reference keeps its length in the type, so a table of another
// size does not compile.
int CountHandlers(const ActionTransition (&table)[kTransitionCount]) {
  int n = 0;
  for (const ActionTransition& t : table) n += t.handler != nullptr ? 1 : 0;
  return n;
}

TEST_F(ActionCommonFormTest, ARowBecomesTheAnimationsBlendFlagsTablesAndEndOfItsIdOnly) {
  Character& c = Actor();
  // Index 17 is filled in both the command and the end table with different handlers, so an entry
  // put in the wrong table, or one overwriting the other, is noticed. Two Play calls are given to
  // show which of them decides the animation and speed.
  const ActionSetup row{.id = 5,
                        .animations = {Play(2, 0x9999), Play(3, 0x14CCC)},
                        .extras = {Anim(1, 1), Anim(0), Anim(2, 3)},
                        .blend = Blend::kG,
                        .playByte = 0,
                        .flags = 0x1234,
                        .end = Handler::kGoToActionByLedgeFlag,
                        .endTarget = 94,
                        .endArgument = 99,
                        .entries = {Command(3, Handler::kQueueAction, 7, 8, kOnStart),
                                    End(17, Handler::kBufferCommand, 2, 0, kOnEnd),
                                    Command(17, Handler::kGoToAction, 9, 0)}};
  // The template argument must equal the row's id of 5, because ApplySetup ignores a row made for
  // another id.
  ActionClass<5> action(c.registry, &c);
  action.ApplySetup(row);
  EXPECT_EQ(action.mainAnimation, c.FindAnimation("WalkStepA")) << "the later call wins";
  // Speeds are written as fixed point with 16 fraction bits: 0x14CCC is 85196, and 85196 / 65536
  // is about 1.3.
  EXPECT_FLOAT_EQ(action.speed, static_cast<float>(0x14CCC) / 65536.0f);
  ASSERT_EQ(action.extraAnimationCount, 3);
  EXPECT_EQ(action.extraAnimations[0], c.FindAnimation("WalkStartB"));
  EXPECT_EQ(action.extraAnimations[1], c.FindAnimation("Stand"));
  EXPECT_EQ(action.extraAnimations[2], c.FindAnimation("WalkFirstStepGaitB"));
  EXPECT_FLOAT_EQ(action.blendTime, guest_data::kBlendTimeG);
  EXPECT_EQ(action.alternateTrack, 0);
  EXPECT_EQ(action.flags, 0x1234u);
  // The last number is the mode: kOnStart arrives as 1 here, kOnEnd as 1 in the end table, and an
  // entry written without a mode as 0.
  EXPECT_TRUE(SameEntry(action.commandTransitions[3], &Character::QueueAction, 7, 8, 1));
  EXPECT_TRUE(SameEntry(action.commandTransitions[17], &Character::GoToAction, 9, 0, 0));
  EXPECT_TRUE(SameEntry(action.commandEndTransitions[17], &Character::BufferCommand, 2, 0, 1));
  EXPECT_EQ(CountHandlers(action.commandTransitions), 2);
  EXPECT_EQ(CountHandlers(action.commandEndTransitions), 1);
  EXPECT_TRUE(SameEntry(action.endTransition, &Character::GoToActionByLedgeFlag, 94, 99, 0));

  // Another id's row (or an unfilled one) leaves the base defaults.
  ActionClass<6> other(c.registry, &c);
  // This action has id 6 and the row has id 5, so the call must leave it untouched; applying the
  // empty row afterwards must not change it either.
  other.ApplySetup(row);
  other.ApplySetup(ActionSetup{});
  EXPECT_EQ(other.mainAnimation, -1);
  EXPECT_EQ(other.flags, kActionInheritFlags);
  EXPECT_EQ(other.endTransition.handler, nullptr);
  EXPECT_EQ(CountHandlers(other.commandTransitions), 0);
}

// The owner just past the last is refused while the table is built, not read.
static_assert(AnimationName(Anim(191)) == nullptr);

TEST(ActionSetupTest, AnAnimationReferenceOutsideTheGuestDataNamesNothing) {
  EXPECT_STREQ(AnimationName(Anim(0)), "Stand");
  EXPECT_STREQ(AnimationName(Anim(47)), "JumpUp");
  // Two references fail on the owner, one below zero and one past the end. The others have an
  // owner in range but a slot without a name: owner 0 does name slot 0, so 8 and 10 fail on the
  // slot alone.
  for (AnimationRef ref : {Anim(-1), Anim(191), Anim(0, 10), Anim(15), Anim(0, 8)}) {
    EXPECT_EQ(AnimationName(ref), nullptr) << ref.owner << " " << int{ref.slot};
  }
}

TEST_F(ActionCommonFormTest, EveryBuiltClassHoldsItsIdItsSetUpAndAnOwnName) {
  Character& c = Actor();
  // A registry of its own, made from the built classes. The fixture fills gaps with placeholder
  // classes, so asking the character's registry could not reveal a class that is not built.
  ActionRegistry registry(&c, BuiltInActionClasses());
  std::set<std::string> names;
  for (int id = 0; id < kActionCount; ++id) {
    SCOPED_TRACE(id);
    const ActionSetup& row = kActionSetups[static_cast<size_t>(id)];
    CharacterAction* action = registry.GetAction(id);
    // A row is filled when it carries the id of its own position, so this catches both a class
    // without a row and a row without a class.
    EXPECT_EQ(action != nullptr, row.id == id) << "a class exactly where a row is filled";
    if (action == nullptr) continue;
    EXPECT_EQ(action->GetId(), id);
    ASSERT_NE(guest_data::kActionNames[id], nullptr);
    EXPECT_STREQ(action->GetName(), guest_data::kActionNames[id]);
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(names.insert(action->GetName()).second) << "a name used twice";
    // The registry sets 177, 178, 189 and 190 up itself, to the values their rows hold.
    EXPECT_EQ(action->flags, row.flags);
  }
  // The loop above accepts a missing class if its row is empty too; this one does not, so together
  // they require a filled row for every id.
  for (int id = 0; id < kActionCount; ++id) EXPECT_NE(registry.GetAction(id), nullptr) << id;
}

// Rows of the set-up table as the actions' descriptions give them, a few of each kind: own and borrowed
// animations and extras, the blends and the play byte, ends with and without arguments, command and end
// entries of every mode.
std::vector<ActionSetup> DescribedRows() {
  using enum Handler;
  using enum Blend;
  // A field left out here takes the struct's default and is still compared, so an omission is a
  // statement about the row as well. Designated initialisers must follow the order in which the
  // struct declares its members. Speeds are 16-bit fixed point: 0x13333 is about 1.2, 0xC000 is
  // 0.75 and 0x9999 about 0.6.
  return {
      {.id = 1,
       .animations = {Play(1, 0x13333)},
       .extras = {Anim(1), Anim(1, 1)},
       .flags = 0x8402B,
       .end = kGoToAction,
       .endTarget = 20,
       .entries = {Command(5, kUseNearbyObject, 0, 0), Command(6, kChooseLedgeJumpAction, 56, 100),
                   End(1, kQueueAction, 2, 0)}},
      {.id = 2,
       .animations = {Play(2, 0x13333)},
       .extras = {Anim(2), Anim(2, 1), Anim(2, 2), Anim(2, 3)},
       .flags = 0x402B,
       .end = kChooseStepAction,
       .endTarget = 1,
       .entries = {Command(5, kUseNearbyObject, 0, 0)}},
      {.id = 16,
       .animations = {Play(2, 0x9999)},
       .extras = {Anim(2), Anim(2, 1)},
       .blend = kB,
       .flags = 0x200046B,
       .end = kGoToFollowUpAction,
       .entries = {Command(1, kGoToActionByStepCount, 20, 113), End(1, kSetSkippedTransition, 1, 0)}},
      {.id = 20,
       .animations = {Play(20, 0x13333)},
       .extras = {Anim(20, 1), Anim(20)},
       .flags = 0x2B,
       .end = kGoToAction,
       .endTarget = 21,
       .entries = {Command(5, kUseNearbyObject, 0, 0), Command(6, kChooseLedgeJumpAction, 56, 100),
                   Command(10, kGoToActionByStepCount, 24, 0)}},
      {.id = 21,
       .animations = {Play(21, 0x13333)},
       .blend = kE,
       .flags = 0x223B,
       .entries = {Command(4, kEnterLinkedObject, 0, 0), Command(6, kGoToActionIfPathAhead, 66, 0),
                   Command(10, kGoToActionIfRowClear, 24, 0),
                   Command(15, kEngageReachableOpponentOnCommand, 0, 0, kOnStart),
                   End(1, kChooseStopAction, 22, 14)}},
      {.id = 106,
       .animations = {Play(106, 0x13333)},
       .extras = {Anim(106), Anim(106, 1)},
       .blend = kC,
       .playByte = 0,
       .flags = 0x100021,
       .end = kGoToAction,
       .endTarget = 107},
      {.id = 114, .animations = {Play(115, 0x13333)}, .flags = 0x1000AB, .end = kGoToAction, .endTarget = 158},
      {.id = 118,
       .animations = {Play(118, 0xC000)},
       .flags = 0x1208AB,
       .entries = {Command(0, kGoToAction, 119, 0), Command(1, kChooseByOpponentDistance, 119, 120),
                   Command(2, kGoToAction, 124, 0), Command(3, kGoToAction, 124, 0),
                   Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                   Command(14, kChooseStrikeAction, 125, 130, kOnStart), Command(16, kGoToAction, 163, 0),
                   Command(17, kGoToAction, 157, 0)}},
      {.id = 121,
       .animations = {Play(121, 0x13333)},
       .blend = kF,
       .flags = 0x2002B,
       .end = kGoToAction,
       .endTarget = 122,
       .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                   Command(14, kBufferCommand, 14, 0, kOnStart)}},
      {.id = 122,
       .animations = {Play(122, 0x13333)},
       .flags = 0x200AB,
       .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                   Command(14, kChooseEngageAction, 148, 0, kOnStart), End(1, kGoToAction, 123, 0)}},
      {.id = 124,
       .animations = {Play(124, 0xC000)},
       .extras = {Anim(124), Anim(124, 1)},
       .flags = 0x208AB,
       .end = kGoToAction,
       .endTarget = 118,
       .entries = {Command(13, kResolveOpponentExchange, 139, 143, kOnStart),
                   Command(14, kBufferCommand, 14, 0, kOnStart)}},
      {.id = 139,
       .animations = {Play(139, 0xC000)},
       .extras = {Anim(139), Anim(139, 1), Anim(139, 2), Anim(139, 3), Anim(139, 4)},
       .blend = kA,
       .flags = 0xA9,
       .end = kGoToAction,
       .endTarget = 140,
       .entries = {Command(14, kMarkEngageCommand, 0, 0, kOnStart)}},
      {.id = 141,
       .animations = {Play(141, 0xC000)},
       .extras = {Anim(141), Anim(141, 1), Anim(141, 2), Anim(141, 3), Anim(141, 4)},
       .flags = 0x208AB,
       .end = kGoToAction,
       .endTarget = 118,
       .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kChooseEngageAction, 148, 0, kOnStart),
                   Command(16, kBufferCommand, 16, 0, kOnStart)}},
      {.id = 158,
       .animations = {Play(158, 0xC000)},
       .flags = 0x1000E9,
       .end = kGoToAction,
       .endTarget = 118,
       .entries = {Command(13, kBufferCommand, 13, 0, kOnStart), Command(14, kBufferCommand, 14, 0, kOnStart)}},
      {.id = 164, .animations = {Play(164, 0x13333)}, .blend = kE, .flags = 0x3, .end = kGoToAction, .endTarget = 178},
      {.id = 165,
       .animations = {Play(165, 0x13333)},
       .blend = kC,
       .flags = 0x3,
       .end = kGoToActionByStepCount,
       .endTarget = 178,
       .endArgument = 125},
  };
}

// The filled entries, in table and index order.
std::vector<std::tuple<int, int, int, int32_t, int32_t, int>> EntriesOf(const ActionSetup& row) {
  std::vector<std::tuple<int, int, int, int32_t, int32_t, int>> out;
  for (const SetupEntry& e : row.entries) {
    // Unfilled places are dropped so that they cannot count as a difference between two rows.
    if (e.handler != Handler::kNone)
      out.emplace_back(e.table, e.index, static_cast<int>(e.handler), e.target, e.argument, e.mode);
  }
  // Sorting makes the comparison independent of the order in which a row lists its entries.
  // Duplicates stay in, so an entry given twice still shows as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ActionSetupTest, TheTableHoldsTheRowsAsTheActionsDescriptionsGiveThem) {
  for (const ActionSetup& want : DescribedRows()) {
    SCOPED_TRACE(want.id);
    // The table is indexed by id, so the id check that follows also proves that the row sits at
    // its own position.
    const ActionSetup& row = kActionSetups[static_cast<size_t>(want.id)];
    EXPECT_EQ(row.id, want.id);
    for (size_t i = 0; i < want.animations.size(); ++i) {
      EXPECT_EQ(row.animations[i].animation.owner, want.animations[i].animation.owner) << "call " << i;
      EXPECT_EQ(row.animations[i].animation.slot, want.animations[i].animation.slot) << "call " << i;
      EXPECT_EQ(row.animations[i].speed, want.animations[i].speed) << "call " << i;
    }
    for (size_t i = 0; i < want.extras.size(); ++i) {
      EXPECT_EQ(row.extras[i].owner, want.extras[i].owner) << "extra " << i;
      EXPECT_EQ(row.extras[i].slot, want.extras[i].slot) << "extra " << i;
    }
    EXPECT_EQ(row.blend, want.blend);
    EXPECT_EQ(row.playByte, want.playByte);
    EXPECT_EQ(row.flags, want.flags);
    EXPECT_EQ(row.end, want.end);
    EXPECT_EQ(row.endTarget, want.endTarget);
    EXPECT_EQ(row.endArgument, want.endArgument);
    EXPECT_EQ(EntriesOf(row), EntriesOf(want));
  }
}

TEST_F(ActionCommonFormTest, CommandFiveHeldUsesAnObjectInReachInTheActionsThatHaveItsEntry) {
  struct Case {
    int32_t id;
    bool uses;
  };
  // The expectations follow the rows: 1, 2 and 20 have an entry for command 5, while 21 has
  // entries for other commands but none for 5.
  const Case cases[] = {{0, true},  {1, true},  {2, true},  {3, true},   {4, true},   {9, true},  {15, true},
                        {20, true}, {23, true}, {5, false}, {14, false}, {21, false}, {22, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Character& c = Actor(Commands({{{5}, 4}}));
    c.Update();  // held since before the action: an entry that fires only on a fresh command does not
    world_test::RecordingEntity object(2, world_.get());
    // Set after the first Update, so the calls counted below come from the one step in the
    // requested action and not from standing. The object is local to the iteration, so this
    // character must not be updated once the iteration ends.
    c.reachObject = &object;
    Request(c, k.id);
    c.Update();
    EXPECT_EQ(c.GetCurrentActionId(), k.id);
    EXPECT_EQ(object.calls.size(), k.uses ? 1u : 0u);
  }
}

TEST_F(ActionCommonFormTest, AnAnimationTheModelLacksEndsTheActionOnItsFirstUpdate) {
  // Called for its side effect: the first call starts the world that the runner is then added to.
  Actor();
  // The runner model has only the standing animation of the actions'.
  Character& runner = *AddCharacterAt(*world_, 2 * kUnit, 0);
  // The character is handed a plain pointer to the script, so controllers_ has to keep it alive
  // for as long as the character is stepped.
  controllers_.push_back(std::make_unique<character_test::CommandScript>(std::vector<std::vector<uint32_t>>{}));
  runner.SetTimeOrLink(controllers_.back().get());
  // An index of -1 means the model has no such animation. Action 0 has one, which gives the
  // failing action somewhere to end.
  EXPECT_NE(ActionOf(runner, 0).mainAnimation, -1);
  EXPECT_EQ(ActionOf(runner, 7).mainAnimation, -1);
  EXPECT_EQ(ActionOf(runner, 7).extraAnimationCount, 0);
  runner.Update();
  Request(runner, 7);
  EXPECT_EQ(ActionsOf(Trace(runner, 2)), (std::vector<int32_t>{7, 0})) << "7 ends on its first step into 0";
}

TEST_F(ActionCommonFormTest, ARandomVariantIsTheDrawnSetBitBelowTheExtraCount) {
  Character& c = Actor();
  CharacterAction& a = ActionOf(c, 2);  // four extra animations
  ASSERT_EQ(a.extraAnimationCount, 4);
  // A known starting point, variant and animation agreeing, so that the masks without a usable bit
  // can be shown to change neither.
  a.variant = 2;
  a.mainAnimation = a.extraAnimations[2];
  // With four extras only bits 0 to 3 count. 0xF0 has bits 4 to 7 set, so it must behave exactly
  // like an empty mask.
  for (uint32_t mask : {0u, 0xF0u}) {
    const uint32_t state = GameRandState();
    a.ChooseRandomVariant(mask);
    EXPECT_EQ(a.variant, 2) << mask;
    EXPECT_EQ(a.mainAnimation, a.extraAnimations[2]) << mask;
    EXPECT_EQ(GameRandState(), state) << "no draw without a bit";
  }
  struct Case {
    uint32_t mask;
    std::vector<int32_t> by_draw;  // the variant for rand % n = 0, 1, ...
  };
  // In the first mask bits 1 and 3 are usable and bit 8 lies past the four extras, so n is 2: a
  // remainder of 0 picks variant 1 and a remainder of 1 picks variant 3.
  const Case cases[] = {{0b1010u | 0x100u, {1, 3}}, {0b1101u, {0, 2, 3}}, {0b0100u, {2}}, {0xFFFFFFFFu, {0, 1, 2, 3}}};
  for (const Case& k : cases) {
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
      // The seed is used twice: first to draw the number here and work out the expected variant,
      // then to let the action make the same draw. Without reseeding the action would get the next
      // number.
      SeedGameRand(seed);
      const size_t r = static_cast<size_t>(GameRand()) % k.by_draw.size();
      const uint32_t after_one_draw = GameRandState();
      SeedGameRand(seed);
      a.ChooseRandomVariant(k.mask);
      EXPECT_EQ(a.variant, k.by_draw[r]) << k.mask << " seed " << seed;
      EXPECT_EQ(a.mainAnimation, a.extraAnimations[a.variant]);
      // Exactly one number is drawn, even for the mask with a single usable bit where the result
      // is already certain.
      EXPECT_EQ(GameRandState(), after_one_draw);
      seen.insert(a.variant);
    }
    // Confirms that the 24 seeds reached each listed variant; otherwise some choices would have
    // gone untested.
    EXPECT_EQ(seen.size(), k.by_draw.size()) << k.mask;
  }
}

TEST_F(ActionCommonFormTest, AnInheritedVariantIsTheLeftActionsWhenItIndexesAnExtra) {
  Character& c = Actor();
  CharacterAction& start = ActionOf(c, 20);  // extras: its second animation, then its main one
  ASSERT_EQ(start.extraAnimationCount, 2);
  const int32_t main = start.mainAnimation;
  // InheritVariant looks up the action named here and reads its variant, which the loop sets for
  // each case.
  c.previousAction = 2;
  struct Case {
    int32_t left_variant, variant, animation;
  };
  // Action 20 has two extras, so 0 and 1 are valid and are taken over, while 2 and -1 both become
  // -1.
  const Case cases[] = {{1, 1, start.extraAnimations[1]},
                        {0, 0, start.extraAnimations[0]},
                        {2, -1, start.extraAnimations[0]},
                        {-1, -1, start.extraAnimations[0]}};
  // Set once and not per case, so the order of the cases matters: the second leaves extra 0 as the
  // main animation, and the two invalid ones after it are expected to keep that.
  start.mainAnimation = main;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.left_variant);
    ActionOf(c, 2).variant = k.left_variant;
    start.InheritVariant();
    EXPECT_EQ(start.variant, k.variant);
    EXPECT_EQ(start.mainAnimation, k.animation) << "an invalid one keeps the main animation";
  }
}

TEST_F(ActionCommonFormTest, TheBlendFollowsTheCurrentActionsLengthAndSpeed) {
  Character& c = Actor();
  c.Update();
  // The blend is computed from the action that is current, which is still 0, so its animation is
  // swapped for one of known length. The product with the speed is cut to a whole number before
  // the blend factor is applied; rounding would give 11 instead of 10.
  ActionOf(c, 0).mainAnimation = c.FindAnimation("Run");  // 0.6 s: 36 steps at speed 1; Action0 plays at 0x13333
  CharacterAction& walk = ActionOf(c, 1);
  // Cleared first, so the 1 read afterwards must come from SetBlendFromCurrentAction.
  walk.alternateTrack = 0;
  walk.SetBlendFromCurrentAction();
  EXPECT_EQ(c.GetCurrentActionAnimationLength(), 36);
  // 0.25 x 36 x 1.19999695 = 10.79997, whose whole part is 10.
  EXPECT_FLOAT_EQ(walk.blendTime, guest_data::kBlendFactorB * 10.0f);
  EXPECT_EQ(walk.alternateTrack, 1);

  // Without a main animation nothing changes.
  CharacterAction& none = ActionOf(c, 5);
  none.mainAnimation = -1;
  // An arbitrary marker that would be overwritten if the call went on without an animation.
  none.blendTime = 0.5f;
  none.SetBlendFromCurrentAction();
  EXPECT_FLOAT_EQ(none.blendTime, 0.5f);
}

TEST_F(ActionCommonFormTest, StandingReentersItselfAndGoesIdleOnlyAfterFiveSecondsOfIt) {
  Character& c = Actor();  // the clock is long past 5 s: only the time spent standing counts
  std::vector<int32_t> step_counts;
  float restarted_at = -1.0f;
  for (int i = 0; i < 60; ++i) {
    c.Update();
    EXPECT_EQ(c.GetCurrentActionId(), 0);
    step_counts.push_back(ActionOf(c, 0).stepCount);
    // A step count of 1 after the first step marks the re-entry. Only the first one is recorded,
    // and -1 stands for not seen yet.
    if (i > 0 && step_counts[i] == 1 && restarted_at < 0.0f) restarted_at = c.model->GetAnimationTime();
  }
  // Action0 ends into itself: Exit, then Enter again, which restarts its step count and its animation.
  const auto restart = std::find(step_counts.begin() + 1, step_counts.end(), 1);
  // Needed before the iterator is used below. It also rules out restarted_at still being -1, which
  // would pass the upper limit check.
  ASSERT_NE(restart, step_counts.end());
  EXPECT_GT(*(restart - 1), 10);
  EXPECT_LT(restarted_at, 0.05f);
  EXPECT_EQ(c.previousAction, 0);

  // One millisecond more than the limit of 5000. The trace then searches 60 steps, so the exact
  // step of the change is left open.
  quor::kernel::AdvanceVirtualClock(5001);
  const std::vector<int32_t> actions = ActionsOf(Trace(c, 60));
  EXPECT_NE(std::find(actions.begin(), actions.end(), 171), actions.end()) << "idle after 5000 ms of standing";
}

TEST_F(ActionCommonFormTest, ARunPlannedForAJumpFiresNoTableEntryUntilItEnds) {
  for (int32_t plan : {0, 1}) {
    SCOPED_TRACE(plan);
    // The three command sets cover the opening Update and the first two steps of the loop.
    Character& c = Actor({{4}, {4}, {4}});
    world_test::RecordingEntity exit(2, world_.get());
    exit.x = 4 * kUnit;  // ahead
    c.Update();
    c.autoDirection = plan;
    Request(c, 21);
    std::vector<int32_t> actions;
    for (int i = 0; i < 3; ++i) {
      c.exitObject = &exit;  // the linked object notes itself every step
      c.Update();
      actions.push_back(c.GetCurrentActionId());
    }
    // With plan 0, command 4 fires the linked-object entry of row 21 and the run gives way to 186
    // on its second step. With plan 1 the same command and object leave the run in 21.
    EXPECT_EQ(actions, plan == 0 ? (std::vector<int32_t>{21, 186, 186}) : (std::vector<int32_t>{21, 21, 21}));
  }
}

}  // namespace
}  // namespace action_test
