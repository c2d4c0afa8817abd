// The character's queries and exchange counters, the request primitives and transition handlers, action
// speeds, animation steps and the answer variants.
#include <gtest/gtest.h>

#include <tuple>

#include "game/character/level_end_request.h"
#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "tests/game/character/character_fixture.h"

namespace character_test {
namespace {

// The predicates and handlers tested here read the registry's current action, so the fixture adds
// a shortcut that puts an action in place by its id. As Enter does not run, flags and fields a
// test has set by hand are still there after the switch.
class CharacterQueriesTest : public CharacterTest {
 protected:
  // Puts the character in the action at once (no Exit, no Enter).
  static void In(Character& c, int32_t id) { c.registry->SwitchStateNow(id); }
};

TEST_F(CharacterQueriesTest, DirectionsTurnWithTheFacingAndActionGroupsAreInclusiveRanges) {
  Character& c = Fresh();
  for (int32_t facing : {1, -1}) {
    c.facing = facing;
    // The directions 0 to 3 turn by half a circle when facing -1: (n + 2) & 3 takes 0 to 2, 1 to
    // 3, 2 to 0 and 3 to 1. From 4 on a command is no direction and passes unchanged with either
    // facing.
    for (int32_t n : {0, 1, 2, 3}) EXPECT_EQ(c.MapCommandToFacing(n), facing == 1 ? n : (n + 2) & 3) << n;
    for (int32_t n : {4, 18, 31}) EXPECT_EQ(c.MapCommandToFacing(n), n);
  }
  using Predicate = uint8_t (Character::*)() const;
  // One row per predicate: it must answer 1 in the actions of in and 0 in those of out. For the
  // ranges these are both ends and the ids just outside them. An id of -1 in out makes no switch,
  // so the predicate is asked again in the action before it: in the first row, 107.
  struct Case {
    const char* what;
    Predicate predicate;
    std::vector<int32_t> in, out;
  };
  const Case cases[] = {
      {"86 to 106", &Character::IsInActions86To106, {86, 106}, {85, 107, -1}},
      {"115 to 162", &Character::IsInActions115To162, {115, 162}, {114, 163}},
      {"153 to 155", &Character::IsInActions153To155, {153, 155}, {152, 156}},
      {"20 to 28 or 66 to 68", &Character::IsInActions20To28Or66To68, {20, 28, 66, 68}, {19, 29, 65, 69}},
      {"listed A", &Character::IsInListedActionsA, {30, 59, 65, 69, 74, 75, 82, 83, 84, 109, 110}, {31, 60, 76, 111}},
      {"strikes", &Character::IsInStrikeAction, {125, 130, 132, 134, 148}, {126, 131, 133, 147}},
      {"flag 1 or 42 to 46", &Character::IsFlag1OrInActions42To46, {42, 46}, {41, 47, 90, 167}},
      {"flag 1 or 86 to 106", &Character::IsFlag1OrInActions86To106, {86, 106}, {42, 167}},
  };
  // Cleared so that the two flag 1 predicates answer from the action alone in the table.
  c.actionFlags = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (int32_t id : k.in) {
      In(c, id);
      EXPECT_EQ((c.*k.predicate)(), 1) << id;
    }
    for (int32_t id : k.out) {
      if (id >= 0) In(c, id);
      EXPECT_EQ((c.*k.predicate)(), 0) << id;
    }
  }
  // Flag 1: any action but 167 and the grab actions for the one; every action for the other.
  c.actionFlags = 0x1;
  for (int32_t id : {0, 90, 167}) {
    In(c, id);
    EXPECT_EQ(c.IsFlag1OrInActions42To46(), id == 0 ? 1 : 0) << id;
    EXPECT_EQ(c.IsFlag1OrInActions86To106(), 1) << id;
  }
  c.actionFlags = 0x200;
  EXPECT_EQ(c.HasActionFlag200(), 1);
  In(c, 125);
  // 0x3C000 is 3.75 in 16.16 (245760 / 65536); one unit more must already give 0.
  c.exchangeArg = 0x3C000;
  EXPECT_EQ(c.IsInAction125WithArg375(), 1);
  c.exchangeArg = 0x3C001;
  EXPECT_EQ(c.IsInAction125WithArg375(), 0);
  for (int32_t previous : {119, 120, 122, 123}) {
    c.previousAction = previous;
    EXPECT_EQ(c.WasInActions120To122(), previous >= 120 && previous <= 122 ? 1 : 0) << previous;
  }
}

TEST_F(CharacterQueriesTest, SidesFacingLevelAndTheSpecialModels) {
  StartCharacters([this](archive_builder::ArchiveBuilder& b) {
    // The special model files: the runner under the first special name only.
    for (const auto& [name, bytes] : character_files::RunnerModelFiles())
      if (name == character_files::kRunnerModelName) b.Add(guest_data::kSpecialModelFileNames[0], bytes, archive_builder::kStored, 7);
    (void)this;
  });
  FinishLevel(*world_);
  Character& a = Fresh();
  Character& b = Fresh({}, 3 * kUnit);
  // Sides oppose only as 1 against -1, in either order. Being different is not enough: 0 against
  // -1 gives 0.
  for (auto [sa, sb, opposing] : {std::tuple{1, -1, 1}, std::tuple{-1, 1, 1}, std::tuple{1, 1, 0}, std::tuple{0, -1, 0}}) {
    a.side = sa;
    b.side = sb;
    EXPECT_EQ(Character::IsOpposingSide(&a, &b), opposing) << sa << " " << sb;
  }
  EXPECT_EQ(Character::IsOpposingSide(&a, nullptr), 0);
  a.facing = 1;
  EXPECT_EQ(a.IsFacingTowards(&b), 1);
  b.x = a.x + 1;
  EXPECT_EQ(a.IsFacingTowards(&b), 1) << "one 16.16 unit ahead";
  a.facing = -1;
  EXPECT_EQ(a.IsFacingTowards(&b), 0);
  b.x = a.x;
  EXPECT_EQ(a.IsFacingTowards(&b), 0) << "at the same x";

  a.region = world_->FindEntityByName("room_a");
  // 0xFD70 is 64880, about 0.99 in 16.16. That far above or below the region's y still counts as
  // level; a whole unit does not.
  for (auto [dy, level] : {std::pair{0xFD70, 1}, std::pair{-0xFD70, 1}, std::pair{0x10000, 0}, std::pair{-0x10000, 0}}) {
    a.y = a.region->y + dy;
    EXPECT_EQ(a.IsLevelWithTarget(), level) << dy;
  }

  EXPECT_EQ(a.UsesSpecialModel(), 0);
  EXPECT_EQ(Fresh({}, kUnit, 0, PlainRecord(), 8).UsesSpecialModel(), 1);
  EXPECT_EQ(Fresh({}, kUnit, 0, PlainRecord(), 9).UsesSpecialModel(), 1);
  // This character is judged by its modelFileId: it counts as special once it carries the id of
  // the first special file, which the archives built above can resolve.
  Character* special = AddCharacter(*world_, 3, PlainRecord(), {"giant", kUnit, 0, 0, kUnit, kUnit, kUnit, ""});
  special->modelFileId = Id(guest_data::kSpecialModelFileNames[0]);
  EXPECT_EQ(special->UsesSpecialModel(), 1);
  // The second special file is not in the archives: a character without a model (-1) does not match it.
  special->modelFileId = -1;
  // The failed lookup gives -1, the same value as the missing model's id, so a bare comparison of
  // the two ids would report a match. The assertion makes sure the test really meets that
  // coincidence.
  ASSERT_EQ(Id(guest_data::kSpecialModelFileNames[1]), -1);
  world_->levelInfo->index = guest_data::kSpecialModelLevel;
  EXPECT_EQ(special->UsesSpecialModel(), 0);
}

TEST_F(CharacterQueriesTest, TheExchangeCountersResetAndCompare) {
  Character& c = Fresh();
  Character& o = Fresh({}, 3 * kUnit);
  c.opponent = &o;
  // Both characters start with values the reset never writes, so each later 0 or 4 shows a field
  // that was written and each kept value one that was left alone.
  for (Character* ch : {&c, &o}) {
    ch->exchangeLeader = 9;
    ch->exchangeSteps = 5;
    ch->opponentCounter = 6;
    ch->exchangeState = 1;
  }
  // The argument becomes the character's own exchangeLeader. Its counters go to 0 and its
  // exchangeState to 4 either way; only with 1 is the opponent reset as well, and it then gets 0
  // as its exchangeLeader.
  c.ResetOpponentCounters(0);
  EXPECT_EQ(c.exchangeLeader, 0);
  EXPECT_EQ(c.exchangeSteps, 0);
  EXPECT_EQ(c.opponentCounter, 0);
  EXPECT_EQ(c.exchangeState, 4);
  EXPECT_EQ(o.exchangeSteps, 5) << "without the lead the opponent is left alone";
  c.ResetOpponentCounters(1);
  EXPECT_EQ(c.exchangeLeader, 1);
  EXPECT_EQ(o.exchangeLeader, 0);
  EXPECT_EQ(o.exchangeSteps, 0);
  EXPECT_EQ(o.opponentCounter, 0);
  EXPECT_EQ(o.exchangeState, 4);
  c.opponent = nullptr;
  c.exchangeState = 0;
  c.ResetOpponentCounters(1);  // a leader without an opponent resets only itself
  EXPECT_EQ(c.exchangeState, 4);
  c.opponent = &o;
  // The verdict is 0 for a lower counter, 1 for an equal one and 2 for a higher one: 3 against 3
  // gives 1, 4 against 3 gives 2.
  for (auto [mine, theirs, verdict] : {std::tuple{-1, 0, 0}, std::tuple{3, 3, 1}, std::tuple{4, 3, 2}}) {
    c.opponentCounter = mine;
    o.opponentCounter = theirs;
    EXPECT_EQ(c.CompareCounterWithOpponent(), verdict) << mine << " " << theirs;
  }
}

// Records what a character does to it.
class UsableObject : public Entity {
 public:
  UsableObject(World* world, int32_t x) : Entity(0, world) { this->x = x; }
  // The user arrives as an integer in the first argument, and ArgumentEntity turns it back into
  // the entity, so the test can compare it with the character's own address.
  void Activate(intptr_t a, intptr_t, intptr_t) override { used_by = ArgumentEntity(a); }
  void RemoveFromPlay() override { ++finished; }
  Entity* used_by = nullptr;
  int finished = 0;
};

TEST_F(CharacterQueriesTest, RequestsAndTheHandlersThatChooseBetweenTargetAndArgument) {
  Character& c = Fresh();
  c.Update();  // action 0 is current
  auto pending = [&c] { return c.registry->GetPendingStateId(); };
  // Switching to action 0 also drops a pending request, as the -1 after the declined GoToAction(5)
  // shows. The queued action is a field of the character and needs its own reset; left set, it
  // would make the next GoToAction decline.
  auto clear = [&c] {
    c.registry->SwitchStateNow(0);
    c.queuedAction = -1;
  };

  EXPECT_EQ(c.GoToAction(4), 1);
  EXPECT_EQ(pending(), 4);
  clear();
  // A queued action blocks GoToAction, which returns 0 and requests nothing. RequestAction does
  // not look at the queue: it goes through and empties it, and marks the current action as taken.
  c.queuedAction = 9;
  EXPECT_EQ(c.GoToAction(5), 0);
  EXPECT_EQ(pending(), -1);
  c.RequestAction(5);
  EXPECT_EQ(pending(), 5);
  EXPECT_EQ(c.queuedAction, -1) << "a request drops the queued action";
  EXPECT_EQ(c.registry->CurrentAction()->taken, 1);
  clear();
  // The queue holds one action and the first one stays: 7 is refused while 6 waits.
  EXPECT_EQ(c.QueueAction(6), 1);
  EXPECT_EQ(c.QueueAction(7), 0);
  EXPECT_EQ(c.queuedAction, 6);
  clear();

  // The step-count handler: the argument (ms) against the steps run times 1000/60.
  c.registry->CurrentAction()->stepCount = 0;
  EXPECT_EQ(c.GoToActionByStepCount(5, 0), 0);
  c.registry->CurrentAction()->stepCount = 3;
  // Three steps last 3 * 1000 / 60 = 50 ms. The handler fires only when its argument is less than
  // that, so 50 is declined and 49 accepted; with no steps run, even 0 is declined.
  EXPECT_EQ(c.GoToActionByStepCount(5, 50), 0) << "50 ms is not less than three steps";
  EXPECT_EQ(c.GoToActionByStepCount(5, 49), 1);
  EXPECT_EQ(pending(), 5);
  clear();

  // Each row sets its fields in arrange, calls one handler and checks both its return value and
  // the action it requested, where -1 stands for no request.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<uint8_t()> handler;
    uint8_t result;
    int32_t requested;
  };
  Character& o = Fresh({}, 4 * kUnit);
  // In the direction rows a held command is first turned by the facing, and 2 or 3 then choose the
  // second action: facing -1, a 1 becomes 3 and gives 11. A 0 becomes 2 and would give 11 too, but
  // a previous action of 27 makes it 10. In the distance rows the gap counts without its sign and
  // the limit is inclusive: 0x29EB8 is near, one unit more is far.
  const Case cases[] = {
      {"timed move running", [&] { c.timedMoveSteps = 3; }, [&] { return c.GoToActionAfterTimedMove(8); }, 0, -1},
      {"timed move over", [&] { c.timedMoveSteps = 0; }, [&] { return c.GoToActionAfterTimedMove(8); }, 1, 8},
      {"timed move after 93", [&] { c.timedMoveSteps = 3; c.previousAction = 93; }, [&] { return c.GoToActionAfterTimedMove(8); }, 1, 8},
      {"facing +1 holding 3", [&] { c.facing = 1; c.previousAction = 0; c.SetCommand(3); },
       [&] { return c.GoToActionUnlessDirectionCommand(10, 11); }, 1, 11},
      {"facing +1 holding 2", [&] { c.facing = 1; c.previousAction = 0; c.SetCommand(2); },
       [&] { return c.GoToActionUnlessDirectionCommand(10, 11); }, 1, 11},
      {"facing +1 holding 1", [&] { c.facing = 1; c.previousAction = 0; c.SetCommand(1); },
       [&] { return c.GoToActionUnlessDirectionCommand(10, 11); }, 1, 10},
      {"facing -1 holding 1", [&] { c.facing = -1; c.previousAction = 0; c.SetCommand(1); },
       [&] { return c.GoToActionUnlessDirectionCommand(10, 11); }, 1, 11},
      {"facing -1 holding 0, after 27", [&] { c.facing = -1; c.previousAction = 27; c.SetCommand(0); },
       [&] { return c.GoToActionUnlessDirectionCommand(10, 11); }, 1, 10},
      {"follow action", [&] { c.followAction = 16; }, [&] { return c.GoToFollowAction(); }, 1, 16},
      {"alternate follow action", [&] { c.followAction2 = 17; }, [&] { return c.GoToAlternateFollowAction(); }, 1, 17},
      {"the player lets go", [&] { c.sideIndex = -1; c.recordOption = 1; c.opponent = &o; },
       [&] { return c.GoToActionReleasingOpponent(12, 13); }, 1, 12},
      {"a side character keeps its opponent", [&] { c.sideIndex = 0; c.recordOption = 1; c.kind = 3; c.opponent = &o; },
       [&] { return c.GoToActionReleasingOpponent(12, 13); }, 1, 13},
      {"ledge below", [&] { c.ledgeBelow = 1; }, [&] { return c.GoToActionByLedgeFlag(94, 99); }, 1, 99},
      {"no ledge below", [&] { c.ledgeBelow = 0; }, [&] { return c.GoToActionByLedgeFlag(94, 99); }, 1, 94},
      {"no opponent is far", [&] { c.opponent = nullptr; }, [&] { return c.GoToActionByOpponentDistance(20, 21); }, 1, 21},
      {"an opponent 2.62 away is near", [&] { c.opponent = &o; o.x = c.x - 0x29EB8; },
       [&] { return c.GoToActionByOpponentDistance(20, 21); }, 1, 20},
      {"an opponent farther is far", [&] { c.opponent = &o; o.x = c.x + 0x29EB9; },
       [&] { return c.GoToActionByOpponentDistance(20, 21); }, 1, 21},
      {"skipping returns 0", [&] {}, [&] { return c.SkipCommand(7); }, 0, -1},
      {"the latch returns 0", [&] {}, [&] { return c.SetActionLatch(); }, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear();
    // Runs before arrange, so that a direction held in the row before cannot choose the action in
    // this one.
    c.LatchCommands();
    c.LatchCommands();  // no commands held
    k.arrange();
    EXPECT_EQ(k.handler(), k.result);
    EXPECT_EQ(pending(), k.requested);
  }
  // The last two rows' handlers request nothing; their effect is a stored value. SkipCommand keeps
  // its argument in skippedTransition and SetActionLatch sets actionLatch to 1.
  EXPECT_EQ(c.skippedTransition, 7);
  EXPECT_EQ(c.actionLatch, 1);
  EXPECT_EQ(c.opponent, &o);

  // Buffered commands: a lower one is kept; directions are taken relative to the facing.
  c.facing = -1;
  // With -1 the buffer is empty and takes the first command. Facing -1, the 5 is stored and the
  // higher 6 ignored; 2 turns into 0 and replaces the 5; 3 turns into 1, which is not lower than
  // 0, so the 0 stays.
  c.bufferedCommand = -1;
  for (auto [command, buffered] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{2, 0}, std::pair{3, 0}}) {
    EXPECT_EQ(c.BufferCommand(command), 0);
    EXPECT_EQ(c.bufferedCommand, buffered) << command;
  }
}

TEST_F(CharacterQueriesTest, ObjectsInReachExitsAndTheLevelsEnd) {
  Character& c = Fresh();
  Character& other = Fresh({}, 3 * kUnit);
  c.Update();
  UsableObject thing(world_.get(), 0);
  EXPECT_EQ(c.UseNearbyObject(), 0);
  c.reachObject = &thing;
  EXPECT_EQ(c.UseNearbyObject(), 1);
  EXPECT_EQ(thing.used_by, &c);

  // The exit stays one unit to the left throughout, so turning the character is what puts it
  // behind or ahead. Action 21 declines it when behind, while action 0 accepts it both ways:
  // facing +1 requests 186, facing -1 requests 187.
  UsableObject exit(world_.get(), c.x - kUnit);  // behind the character (facing +1)
  exit.w = 0x100;
  EXPECT_EQ(c.UseExitObject(), 0);
  c.exitObject = &exit;
  c.registry->SwitchStateNow(21);
  EXPECT_EQ(c.UseExitObject(), 0) << "in action 21 an exit behind is declined";
  EXPECT_EQ(exit.finished, 0);
  c.registry->SwitchStateNow(0);
  // The clock is started and the other character's controller checked beforehand, so that the
  // stopped clock and the missing controllers afterwards are the work of UseExitObject.
  world_->levelClockRunning = 1;
  ASSERT_NE(other.link(), nullptr);
  EXPECT_EQ(c.UseExitObject(), 1);
  EXPECT_EQ(c.registry->GetPendingStateId(), 186);
  EXPECT_EQ(exit.finished, 1);
  EXPECT_EQ(world_->levelClockRunning, 0);
  EXPECT_EQ(other.link(), nullptr) << "every character loses its controller";
  EXPECT_EQ(c.link(), nullptr);
  // Drops the pending 186, so the 187 below can only come from the second use.
  c.registry->SwitchStateNow(0);
  c.facing = -1;
  EXPECT_EQ(c.UseExitObject(), 1);
  EXPECT_EQ(c.registry->GetPendingStateId(), 187);
  c.exitObject = nullptr;

  struct Listener : LevelEndListener {
    // Keeps the arguments of each call in order, so the final comparison checks their number as
    // well as their values.
    void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) override {
      calls.emplace_back(mark, delay_ms, select_next);
    }
    std::vector<std::tuple<uint8_t, int32_t, uint8_t>> calls;
  } listener;
  c.registry->SwitchStateNow(0);
  EXPECT_EQ(c.CompleteLevel(500), 1);  // without a gameplay state: only the request
  EXPECT_EQ(c.registry->GetPendingStateId(), 189);
  SetLevelEndListener(&listener);
  c.CompleteLevel(1500);
  // The listener is a local of this test, so it is unregistered before it goes out of scope. Its
  // list holds one call, with the 1500 passed on unchanged; the 500 came before it was registered.
  SetLevelEndListener(nullptr);
  EXPECT_EQ(listener.calls, (std::vector<std::tuple<uint8_t, int32_t, uint8_t>>{{1, 1500, 1}}));
}

TEST_F(CharacterQueriesTest, SpeedsCoverADistanceInTheAnimationsTime) {
  Scripts()[0].setup = [](CharacterAction& a) { a.SetAnimation("Walk", 0x10000); };
  // The same animation at half speed (0x8000 is 0.5 in 16.16), for the check further down that its
  // length in steps doubles from 60 to 120.
  Scripts()[1].setup = [](CharacterAction& a) { a.SetAnimation("Walk", 0x8000); };
  Character& c = Fresh();
  c.Update();  // Walk (1 s) has run one step
  EXPECT_EQ(c.GetAnimationStepLength(), 60);
  EXPECT_EQ(c.GetAnimationStep(), 1);
  EXPECT_EQ(c.GetAnimationStepLengthOf(c.FindAnimation("Turn")), 30);

  // 59 units over the 59 steps left: a unit a step; a skip window of half the animation halves the time.
  c.SetSpeedToCoverDistance(59 * kUnit);
  EXPECT_NEAR(c.actionVelocityX, kUnit, 1);
  // 128 of 256 is half the animation, so the 59 steps left count as 29.5, and 59 units over them
  // give 2 units a step.
  c.SetAnimationSkipWindow(128);
  c.SetSpeedToCoverDistance(59 * kUnit);
  EXPECT_NEAR(c.actionVelocityX, 2 * kUnit, 2);
  c.skipFrom = -1;
  c.skipTo = 200;  // without a window the rest is not reduced, whatever skipTo holds
  c.SetSpeedToCoverDistance(59 * kUnit);
  EXPECT_NEAR(c.actionVelocityX, kUnit, 1);

  const int32_t walk = c.FindAnimation("Walk");
  struct Case {
    int32_t facing, distance, animation, velocity;
  };
  // The speed is the distance over the animation's steps, times the facing: 60 units over Walk's
  // 60 steps is 1 unit. Animation -1 takes half the distance instead: 7 gives 3, and 3 gives 1,
  // then -1 by the facing. Without a length, a negative distance saturates to INT32_MIN, which
  // stays INT32_MIN when negated; a distance of 0 gives INT32_MIN too, not 0.
  const Case cases[] = {
      {1, 60 * kUnit, walk, kUnit},
      {-1, 60 * kUnit, walk, -kUnit},
      {-1, 3, -1, -1},  // half the distance per step, toward zero
      {1, 7, -1, 3},
      // An animation of no length: the quotient saturates before the facing applies (wrapping).
      {1, kUnit, 99, INT32_MAX},
      {-1, kUnit, 99, -INT32_MAX},
      {-1, -kUnit, 99, INT32_MIN},
      {1, 0, 99, INT32_MIN},
  };
  for (const Case& k : cases) {
    c.facing = k.facing;
    c.SetSpeedForAnimation(k.distance, k.animation);
    EXPECT_EQ(c.actionVelocityX, k.velocity) << k.facing << " " << k.distance << " " << k.animation;
  }

  // Steps follow the action's speed.
  c.RequestAction(1);
  c.Update();
  EXPECT_EQ(c.GetAnimationStepLength(), 120);

  // The window is centred on 128 in an animation counted as 256, and its width is held to 0 to
  // 256. Half the width, rounded down, goes to each side: 101 gives 50, so 78 to 178. A width of
  // -5 acts as 0 and 300 as 256.
  for (auto [width, from, to] : {std::tuple{-5, 128, 128}, std::tuple{300, 0, 256}, std::tuple{101, 78, 178},
                                 std::tuple{256, 0, 256}, std::tuple{0, 128, 128}}) {
    c.SetAnimationSkipWindow(width);
    EXPECT_EQ(c.skipFrom, from) << width;
    EXPECT_EQ(c.skipTo, to) << width;
  }
}

TEST_F(CharacterQueriesTest, AnswerVariantsByKindsAndTheVariantPlayed) {
  Character& c = Fresh();
  Character& o = Fresh({}, 3 * kUnit);
  c.Update();
  // The expected answers are indexed by variant + 1, so the first and last columns are the
  // variants just outside 0 to 5.
  struct Case {
    const char* what;
    int32_t kind, opponent_kind;  // 0: no opponent
    int32_t action;
    int32_t values[8];     // variants -1, 0 .. 5, 6
    int32_t follow_ups[8];
  };
  // The character's kind and its opponent's choose the row of answers. Outside 0 to 5 the answer
  // is -1, except for the special models, which ignore the variant: their value is 6 throughout,
  // and only the follow-up changes with the action, from 19 to 3 in action 132. For kind 3 the
  // lists end sooner: values after variant 4, follow-ups after variant 2.
  const Case cases[] = {
      {"player against a special model", 4, 8, 0, {-1, 4, 1, 4, 2, 2, 4, -1}, {-1, 6, 6, 6, 1, 1, 6, -1}},
      {"player against a player-like kind", 4, 6, 0, {-1, 4, 4, 2, 2, 2, 2, -1}, {-1, 20, 2, 2, 16, 16, 2, -1}},
      {"kind 6 against another", 6, 3, 0, {-1, 4, 2, 1, 3, 3, 1, -1}, {-1, 12, 12, 12, 1, 1, 12, -1}},
      {"player without an opponent", 4, 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {"a special model", 9, 4, 0, {6, 6, 6, 6, 6, 6, 6, 6}, {19, 19, 19, 19, 19, 19, 19, 19}},
      {"a special model in 132", 8, 4, 132, {6, 6, 6, 6, 6, 6, 6, 6}, {3, 3, 3, 3, 3, 3, 3, 3}},
      {"any other kind", 3, 4, 0, {-1, 1, 2, 4, 1, 4, -1, -1}, {-1, 18, 1, 12, -1, -1, -1, -1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.kind = k.kind;
    o.kind = k.opponent_kind;
    c.opponent = k.opponent_kind != 0 ? &o : nullptr;
    c.registry->SwitchStateNow(k.action);
    for (int v = -1; v <= 6; ++v) {
      // The variant belongs to the current action, not to the character, so it is set after the
      // switch above.
      c.registry->CurrentAction()->variant = v;
      EXPECT_EQ(c.GetVariantValue(), k.values[v + 1]) << v;
      EXPECT_EQ(c.GetVariantFollowUp(), k.follow_ups[v + 1]) << v;
    }
  }
}

}  // namespace
}  // namespace character_test
