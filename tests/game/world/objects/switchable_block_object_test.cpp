/*
 * Drives a gate of two stacked cells through its ways of moving: opening, slamming shut after a
 * switch-off, and sinking slowly once its open time has run out. SetOn changes the on state and
 * the timer, while the steps that follow move raise and switch the two collision blocks by it. The
 * tests therefore set a state, count steps and note the step in which each block changes. The step
 * counter places the ticking sounds, and raise, timer and counter have to survive a save together.
 */
#include "game/world/objects/switchable_block_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/render/model/drawable.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class SwitchableBlockTest : public ObjectWorldTest {
 protected:
  // A gate at (4, 2) in room_a; `open_time` in ms (-1 none).
  SwitchableBlockObject* MakeGate(int32_t open_time, uint32_t closed_at_start = 1) {
    // The box is given as 3 by 5 units on purpose: the gate has to come out one unit by one
    // whatever the record says.
    Bytes record = level_files::DrawableRecordBytes(Box("gate", 4 * kUnit, 2 * kUnit, 3 * kUnit, 5 * kUnit),
                                                    Id(object_files::kSlabModelName));
    object_files::PutSigned(record, open_time);
    object_files::PutWord(record, closed_at_start);
    auto* gate = Add<SwitchableBlockObject>(kSwitchableBlockTypeCode, record);
    Finish(room_a_);
    return gate;
  }
  bool Upper(const SwitchableBlockObject* g) { return map().IsBlockEnabled(g->upperBlock) != 0; }
  bool Lower(const SwitchableBlockObject* g) { return map().IsBlockEnabled(g->lowerBlock) != 0; }
};

TEST_F(SwitchableBlockTest, ReadMakesAOneCellGateOfTwoSolidBlocks) {
  SwitchableBlockObject* gate = MakeGate(-1);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->w, kUnit);
  EXPECT_EQ(gate->h, kUnit);
  EXPECT_EQ(gate->visible, 0);
  EXPECT_EQ(gate->raise, 0);
  ASSERT_GE(gate->upperBlock, 0);
  ASSERT_GE(gate->lowerBlock, 0);
  const CollisionSegment& upper = map().blocks[gate->upperBlock];
  const CollisionSegment& lower = map().blocks[gate->lowerBlock];
  // 0xD999 is 0.85 of a unit, so both blocks stand at x = 4.85, inside the gate's cell. The lower
  // spans heights 2 to 3 and the upper 3 to 4.
  EXPECT_EQ(upper.key, 4 * kUnit + 0xD999);
  EXPECT_EQ(upper.low, 3 * kUnit);
  EXPECT_EQ(upper.high, 4 * kUnit);
  EXPECT_EQ(lower.key, 4 * kUnit + 0xD999);
  EXPECT_EQ(lower.low, 2 * kUnit);
  EXPECT_EQ(lower.high, 3 * kUnit);
  EXPECT_TRUE(Upper(gate));
  EXPECT_TRUE(Lower(gate));
  // The mesh clips at the gate's top.
  ASSERT_NE(gate->firstRenderObject, nullptr);
  ASSERT_EQ(gate->firstRenderObject->clipPlaneCount, 1);
  EXPECT_EQ(gate->firstRenderObject->clipPlaneKinds[0], 1);
  EXPECT_FLOAT_EQ(gate->firstRenderObject->clipPlaneHeights[0], 4.0f);
}

TEST_F(SwitchableBlockTest, AGateOpenAtStartIsPassableAfterItsFirstUpdate) {
  SwitchableBlockObject* gate = MakeGate(-1, 0);
  EXPECT_EQ(gate->visible, 1);
  EXPECT_EQ(gate->raise, kSwitchableBlockFullRaise);
  Draw();
  EXPECT_FLOAT_EQ(gate->firstRenderObject->position.y, 2.0f + kSwitchableBlockFullRaise / 65536.0f);
  Step();
  EXPECT_FALSE(Upper(gate));
  EXPECT_FALSE(Lower(gate));
}

TEST_F(SwitchableBlockTest, OpeningFreesTheLowerCellThenTheUpperAndStopsAtTheTop) {
  SwitchableBlockObject* gate = MakeGate(-1);
  gate->SetOn(1);
  int lower_free = 0, upper_free = 0, top = 0;
  std::vector<int32_t> sounds;
  for (int step = 1; step <= 40; ++step) {
    Step();
    // Each variable keeps the first step in which its event is seen; 0 stands for not yet, which
    // is why the steps are numbered from 1.
    if (lower_free == 0 && !Lower(gate)) lower_free = step;
    if (upper_free == 0 && !Upper(gate)) upper_free = step;
    if (top == 0 && gate->raise == kSwitchableBlockFullRaise) top = step;
    for (int32_t s : Sounds()) sounds.push_back(s);
  }
  EXPECT_EQ(lower_free, 12);
  EXPECT_EQ(upper_free, 22);
  EXPECT_EQ(top, 31);
  // The tick on counters 0 and 18, then the top.
  EXPECT_EQ(sounds, (std::vector<int32_t>{6, 6, 1}));
}

TEST_F(SwitchableBlockTest, ASwitchedOffGateSlamsShutInSixteenSteps) {
  SwitchableBlockObject* gate = MakeGate(-1, 0);
  Step();
  gate->SetOn(0);
  int upper_solid = 0, lower_solid = 0, shut = 0;
  for (int step = 1; step <= 20; ++step) {
    Step();
    if (upper_solid == 0 && Upper(gate)) upper_solid = step;
    if (lower_solid == 0 && Lower(gate)) lower_solid = step;
    if (shut == 0 && gate->raise == 0) {
      shut = step;
      EXPECT_TRUE(Played(2));
    }
  }
  // The blocks turn solid at nearly the same raise whichever way the gate moves. The upper one
  // changes at step 22 of 31 going up, 5 of 16 slamming and 276 of 932 sinking, each with about
  // seven tenths of the raise; the lower one at 12, 10 and 587, with a little under four tenths.
  EXPECT_EQ(upper_solid, 5);
  EXPECT_EQ(lower_solid, 10);
  EXPECT_EQ(shut, 16);
}

TEST_F(SwitchableBlockTest, ATimedGateIgnoresASwitchOffUntilItHasStoodAtTheTop) {
  SwitchableBlockObject* gate = MakeGate(100);  // 6 steps at the top
  gate->SetOn(1);
  EXPECT_EQ(gate->timer, 6);
  Step(5);
  gate->SetOn(0);  // still opening
  EXPECT_EQ(gate->visible, 1);
  // With the 5 steps before, this makes the 31 that opening takes.
  Step(26);
  EXPECT_EQ(gate->raise, kSwitchableBlockFullRaise);
  Step();  // the first update at the top: timer 5
  gate->SetOn(0);
  EXPECT_EQ(gate->visible, 1);
  Step();  // timer 4
  Sounds();
  gate->SetOn(0);
  EXPECT_EQ(gate->visible, 0);
  // A switch-off leaves the timer at -1, while one that runs out stops at 0. The first is followed
  // by the fast drop, the second by the slow sinking of the next test.
  EXPECT_EQ(gate->timer, -1);
  EXPECT_TRUE(Played(46));
  Step();
  // 0x170A is 5898, about 0.09 of a unit in one step.
  EXPECT_EQ(gate->raise, kSwitchableBlockFullRaise - 0x170A);
}

TEST_F(SwitchableBlockTest, ATimedGateSinksBackOnItsOwnWithItsTickAndAnswersEngagedWhileItSinks) {
  SwitchableBlockObject* gate = MakeGate(100);
  gate->SetOn(1);
  // 31 steps to the top and 6 for the open time, since 100 ms is 100 * 60 / 1000 steps.
  Step(31 + 6);
  // The timer ran out in the last update: off, but still at the top until the next one.
  EXPECT_EQ(gate->visible, 0);
  EXPECT_EQ(gate->timer, 0);
  EXPECT_EQ(gate->IsEngaged(0), 1);
  Sounds();
  int upper_solid = 0, lower_solid = 0, down = 0, ticks = 0;
  // The limit lies just above the 932 steps expected, and the loop ends by itself once the gate is
  // down.
  for (int step = 1; step <= 940 && down == 0; ++step) {
    Step();
    if (upper_solid == 0 && Upper(gate)) upper_solid = step;
    if (lower_solid == 0 && Lower(gate)) lower_solid = step;
    const std::vector<int32_t> s = Sounds();
    ticks += static_cast<int>(std::count(s.begin(), s.end(), 16));
    if (gate->raise == 0) {
      down = step;
      EXPECT_EQ(s, std::vector<int32_t>{1});
    } else {
      EXPECT_EQ(gate->IsEngaged(0), 1) << step;
    }
  }
  EXPECT_EQ(upper_solid, 276);
  EXPECT_EQ(lower_solid, 587);
  EXPECT_EQ(down, 932);
  // The counter ran from 37 at the first sinking step: multiples of 60 at sinking steps 24, 84, ... 924.
  EXPECT_EQ(ticks, 16);
  EXPECT_EQ(gate->IsEngaged(0), 0);
}

TEST_F(SwitchableBlockTest, AnOpenTimeOfNoWholeStepTurnsItselfOffAtTheTopAndCannotBeSwitchedOff) {
  // 10 ms is 0.6 of a step and is cut to 0. The gate still opens fully and goes off in the first
  // update at the top, so there is no step in which a switch-off is accepted.
  SwitchableBlockObject* gate = MakeGate(10);
  gate->SetOn(1);
  EXPECT_EQ(gate->timer, 0);
  Step(31);
  gate->SetOn(0);
  EXPECT_EQ(gate->visible, 1);
  Step();
  EXPECT_EQ(gate->visible, 0);
  EXPECT_EQ(gate->timer, 0);
}

TEST_F(SwitchableBlockTest, IsEngagedAnswersWhetherTheGateDiffersFromTheValue) {
  SwitchableBlockObject* gate = MakeGate(-1);
  EXPECT_EQ(gate->IsEngaged(1), 1);  // off, asked for on
  EXPECT_EQ(gate->IsEngaged(0), 0);
  gate->SetOn(1);
  EXPECT_EQ(gate->IsEngaged(1), 0);
  EXPECT_EQ(gate->IsEngaged(0), 1);
  Step(10);
  gate->SetOn(0);  // dropping after a switch-off: not engaged at once
  EXPECT_EQ(gate->IsEngaged(0), 0);
}

TEST_F(SwitchableBlockTest, ASavedGateComesBackWithItsCounterRaiseAndTimer) {
  SwitchableBlockObject* gate = MakeGate(1000);
  gate->SetOn(1);
  // Step 20 lies between the freeing of the lower block at 12 and of the upper at 22, so one step
  // after the load the lower must be free and the upper still solid.
  Step(20);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  gate->SaveState(saved);
  // The gate's own 12 bytes fit its three 4-byte values: counter, raise and timer.
  EXPECT_EQ(saved.size(), 26 + 12);
  const int32_t raise = gate->raise, timer = gate->timer, counter = gate->stepCounter;
  Step(30);
  gate->SetOn(0);
  Step(5);
  saved.Seek(0, kSeekSet);
  gate->LoadState(saved);
  EXPECT_EQ(gate->raise, raise);
  EXPECT_EQ(gate->timer, timer);
  EXPECT_EQ(gate->stepCounter, counter);
  EXPECT_EQ(gate->visible, 1);
  Step();
  // The blocks follow the restored raise at the next update.
  EXPECT_FALSE(Lower(gate));
  EXPECT_TRUE(Upper(gate));
}

}  // namespace
}  // namespace object_test
