// Level object 37 along its waypoints, its record and saved state; level objects 26 and 27 release what
// they own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_rand.h"
#include "game/render/model/animated_model.h"
#include "game/world/entity_types.h"
#include "game/world/level.h"
#include "game/world/objects/level_object_37.h"
#include "game/world/world.h"
#include "tests/game/character/character_fixture.h"
#include "tests/support/level_files.h"

namespace {

using character_test::kUnit;

std::map<const Entity*, int32_t>& Waits() {
  static std::map<const Entity*, int32_t> waits;
  return waits;
}

int32_t TestWait(const Entity* waypoint) {
  const auto it = Waits().find(waypoint);
  return it != Waits().end() ? it->second : 0;
}

void PutWord(archive_builder::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

char* Copy(const std::string& text) {
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

class LevelObject37Test : public character_test::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    Waits().clear();
    SetWaypointWaitReader(&TestWait);
  }
  void TearDown() override {
    SetWaypointWaitReader(nullptr);
    Waits().clear();
    CharacterTest::TearDown();
  }

  // Waypoints "route<i>" one unit wide, tall and deep, at x = 4 i, with the waits given; the object at the
  // first of them, moving 0.25 a step. The level is finished, so the object has its path.
  LevelObject37& Path(const std::vector<int32_t>& waits, int32_t return_delay = -1) {
    World& world = StartCharacters();
    // Listed out of order: the path is by number.
    for (size_t k = waits.size(); k-- > 0;) {
      auto* w = new Entity(38, &world);
      w->name = Copy("route" + std::to_string(k));
      w->x = static_cast<int32_t>(k) * 4 * kUnit;
      w->w = w->h = w->d = kUnit;
      Waits()[w] = waits[k];
      EXPECT_TRUE(world.level->AddEntity(w));
    }
    auto* object = new LevelObject37(37, &world);
    object->pathName = Copy("route");
    object->speed = kUnit / 4;
    object->returnDelay = return_delay;
    object->x = object->y = object->z = kUnit / 2;
    EXPECT_TRUE(world.level->AddEntity(object));
    FinishLevel(world);
    return *object;
  }
  static Entity* At(const LevelObject37& o, int32_t i) { return o.waypoints[i]; }
};

TEST_F(LevelObject37Test, ThePathIsTheNumberedWaypointsInOrder) {
  LevelObject37& o = Path({0, 0, 0});
  ASSERT_EQ(o.waypointCount, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(At(o, i)->x, i * 4 * kUnit);
  EXPECT_EQ(o.flags, kEntityInteractionInitiator);
  EXPECT_EQ(o.returnCountdown, -1);
}

TEST_F(LevelObject37Test, WaypointsArePassedWaitedAtAndStoppedAt) {
  // At waypoint 0 (wait 0): on to 1 in the arrival step; 1 waits 3 steps; 2 is a stop.
  LevelObject37& o = Path({0, 3, -1, 0});
  o.Update();
  EXPECT_EQ(o.waypointIndex, 1);
  EXPECT_EQ(o.waitSteps, 0);
  // Each axis moves by the speed toward the target's centre; at the centre it moves back.
  EXPECT_EQ(o.x, kUnit / 4);
  o.Update();
  EXPECT_EQ(o.x, kUnit / 2);
  int steps = 1;
  while (o.waitSteps == 0 && o.waypointIndex == 1 && steps < 100) {
    o.Update();
    ++steps;
  }
  ASSERT_EQ(o.waitSteps, 3) << "arrives at waypoint 1";
  EXPECT_TRUE(At(o, 1)->ContainsPoint3D(o.x, o.y, o.z));
  o.Update();
  o.Update();
  EXPECT_EQ(o.waypointIndex, 1);
  EXPECT_EQ(o.waitSteps, 1);
  o.Update();  // the third step after the arrival moves on
  EXPECT_EQ(o.waitSteps, 0);
  EXPECT_EQ(o.waypointIndex, 2);
  for (int i = 0; i < 100 && o.waitSteps != -1; ++i) o.Update();
  EXPECT_EQ(o.waitSteps, -1);
  EXPECT_EQ(o.waypointIndex, 2);
  // Stopped, it stays (oscillating by one speed about the centre) until it is released.
  for (int i = 0; i < 50; ++i) o.Update();
  EXPECT_EQ(o.waypointIndex, 2);
  EXPECT_LE(std::abs(o.x - (8 * kUnit + kUnit / 2)), kUnit / 4);
  o.SetOn(1);
  EXPECT_EQ(o.waitSteps, 0);
  EXPECT_EQ(o.waypointIndex, 3);
  EXPECT_EQ(o.visible, 1);
}

TEST_F(LevelObject37Test, LeavingAndReturningFindTheStops) {
  LevelObject37& o = Path({0, -1, 0, 0, -1, 0});
  struct Case {
    const char* what;
    int32_t from;
    bool leave;
    int32_t index;
    int32_t at_x;  // -1: not moved
  };
  const Case cases[] = {
      {"leaving from a stop heads for the next waypoint", 4, true, 5, -1},
      {"leaving from before a stop passes it", 2, true, 5, -1},
      {"leaving wraps around to the first stop", 5, true, 2, -1},
      {"returning from 3 goes to the stop at 1", 3, false, 2, 4},
      {"returning from 5 goes to the stop at 4", 5, false, 5, 16},
      {"returning from 0 does nothing", 0, false, 0, -1},
      {"returning from 1 finds no stop before it: to 0", 1, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o.waypointIndex = c.from;
    o.waitSteps = -1;
    o.x = 100 * kUnit;
    if (c.leave) {
      o.LeaveStop();
    } else {
      o.ReturnToLastStop();
    }
    EXPECT_EQ(o.waypointIndex, c.index);
    if (c.at_x >= 0) {
      EXPECT_EQ(o.x, c.at_x * kUnit + kUnit / 2);  // the stop's centre
      EXPECT_EQ(o.waitSteps, 0);
    } else {
      EXPECT_EQ(o.x, 100 * kUnit);
    }
  }
}

TEST_F(LevelObject37Test, StoppedOutOfSightItReturnsAfterTheDelay) {
  for (const int32_t delay : {3, -1}) {
    SCOPED_TRACE(delay);
    LevelObject37& o = Path({-1, 0, -1, 0}, delay);
    ASSERT_EQ(world_->camera, nullptr);  // nothing is in the camera's sight
    o.waypointIndex = 2;
    o.x = 7 * kUnit + kUnit / 2;  // two steps before the stop 2's box
    o.Update();
    EXPECT_EQ(o.returnCountdown, delay);  // still on the way
    o.Update();
    ASSERT_EQ(o.waitSteps, -1);
    o.Update();
    o.Update();
    if (delay == -1) {
      // No return delay: it never goes back.
      for (int i = 0; i < 100; ++i) o.Update();
      EXPECT_EQ(o.waypointIndex, 2);
      EXPECT_EQ(o.waitSteps, -1);
      continue;
    }
    // The third step at the stop: back to the last stop (0), heading for 1.
    EXPECT_EQ(o.returnCountdown, 0);
    EXPECT_EQ(o.x, kUnit / 2);
    EXPECT_EQ(o.waypointIndex, 1);
    EXPECT_EQ(o.waitSteps, 0);
  }
}

TEST_F(LevelObject37Test, APathWithoutWaypointsOrStopsIsSafe) {
  LevelObject37& o = Path({});
  EXPECT_EQ(o.waypointCount, 0);
  const int32_t x = o.x;
  for (int i = 0; i < 5; ++i) o.Update();
  EXPECT_EQ(o.x, x);
  for (int32_t offset : o.bobOffset) EXPECT_EQ(offset, 0);  // no box to drift in
  o.LeaveStop();
  o.ReturnToLastStop();
  EXPECT_EQ(o.waypointIndex, 0);

  LevelObject37& p = Path({0, 0, 0});
  p.waypointIndex = 1;
  p.LeaveStop();  // no stop anywhere: one cycle, then on
  EXPECT_EQ(p.waypointIndex, 2);
}

TEST_F(LevelObject37Test, ItDriftsWithinTheCurrentWaypointsBox) {
  LevelObject37& o = Path({-1, 0});
  // Box halves of 1, 0.5 and 0.25 on the three axes.
  At(o, 0)->w = 2 * kUnit;
  At(o, 0)->d = kUnit / 2;
  const int32_t half[3] = {kUnit, kUnit / 2, kUnit / 4};
  for (int axis = 0; axis < 3; ++axis) o.bobRate[axis] = o.bobRateTarget[axis] = kUnit;  // as the record sets them
  int32_t lowest[3] = {0, 0, 0};
  int32_t highest[3] = {0, 0, 0};
  for (uint32_t step = 1; step <= 600; ++step) {
    world_->stepCount = step;
    o.UpdateBob();
    for (int axis = 0; axis < 3; ++axis) {
      lowest[axis] = std::min(lowest[axis], o.bobOffset[axis]);
      highest[axis] = std::max(highest[axis], o.bobOffset[axis]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    // The curve spans the box's half extent each way and stays inside it.
    EXPECT_GE(lowest[axis], -half[axis]);
    EXPECT_LE(highest[axis], half[axis]);
    EXPECT_LT(lowest[axis], -half[axis] * 9 / 10);
    EXPECT_GT(highest[axis], half[axis] * 9 / 10);
  }
}

TEST_F(LevelObject37Test, ItsDriftRatesFollowTargetsRedrawnEvery30Steps) {
  LevelObject37& o = Path({-1, 0});
  o.bobRate[0] = kUnit + 100;
  o.bobRateTarget[0] = kUnit + 200;
  o.bobRate[1] = kUnit + 300;
  o.bobRateTarget[1] = kUnit;
  o.bobRate[2] = o.bobRateTarget[2] = kUnit + 50;
  world_->stepCount = 31;
  o.UpdateBob();
  // Toward the target by 2 a step, from either side; the targets are kept between redraws.
  EXPECT_EQ(o.bobRate[0], kUnit + 102);
  EXPECT_EQ(o.bobRate[1], kUnit + 298);
  EXPECT_EQ(o.bobRateTarget[0], kUnit + 200);
  EXPECT_EQ(o.bobRateTarget[1], kUnit);
  EXPECT_EQ(o.bobRateTarget[2], kUnit + 50);

  SeedGameRand(11);
  int32_t expected[3] = {};
  for (int32_t& target : expected) target = kUnit + GameRand() % 65536;
  SeedGameRand(11);
  world_->stepCount = 60;
  o.UpdateBob();
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(o.bobRateTarget[axis], expected[axis]) << axis;
}

TEST_F(LevelObject37Test, ShownAgainAtALoneStopItIsReleased) {
  LevelObject37& o = Path({-1});
  o.Update();
  ASSERT_EQ(o.waitSteps, -1);
  o.SetOn(1);
  EXPECT_EQ(o.waitSteps, 0);
  EXPECT_EQ(o.waypointIndex, 0);
}

TEST_F(LevelObject37Test, TheRecordAndTheSavedState) {
  World& world = StartCharacters();
  FinishLevel(world);
  struct Case {
    uint32_t delay_ms;
    int32_t steps;
  };
  for (const Case c : {Case{1000, 60}, Case{0xFFFFFFFF, -1}, Case{499, 29}, Case{0x7FFFFFFF, 128849018}}) {
    SCOPED_TRACE(c.delay_ms);
    archive_builder::Bytes bytes = level_files::DrawableRecordBytes({"spirit", kUnit, 0, 0, kUnit, kUnit, kUnit, ""}, -1);
    PutWord(bytes, 0x4000);
    const std::string name = "route";
    bytes.push_back(static_cast<uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    PutWord(bytes, c.delay_ms);
    LevelObject37 o(37, &world);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    SeedGameRand(3);
    ASSERT_TRUE(o.Read(stream));
    EXPECT_EQ(o.speed, 0x4000);
    EXPECT_STREQ(o.pathName, "route");
    EXPECT_EQ(o.returnDelay, c.steps);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(o.bobRate[axis], kUnit);
      EXPECT_LT(o.bobRate[axis], kUnit + kUnit / 2);
      EXPECT_EQ(o.bobRate[axis], o.bobRateTarget[axis]);
    }
  }

  // A record cut anywhere after the model entity's part is a data fault.
  data_fault_control::SetQuitHandler([] {});
  archive_builder::Bytes whole = level_files::DrawableRecordBytes({"spirit", 0, 0, 0, kUnit, kUnit, kUnit, ""}, -1);
  const size_t base = whole.size();
  PutWord(whole, 0x4000);
  whole.push_back(2);
  whole.push_back('r');
  whole.push_back('t');
  PutWord(whole, 1000);
  for (size_t cut = base; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    data_fault_control::ResetFaults();
    LevelObject37 o(37, &world);
    MemoryStream stream(kStreamRead, static_cast<int>(cut), whole.data());
    EXPECT_FALSE(o.Read(stream));
    EXPECT_GE(data_fault_control::FaultCount(), 1);
  }
  data_fault_control::ResetFaults();
  data_fault_control::SetQuitHandler(nullptr);
}

TEST_F(LevelObject37Test, TheSavedStateRestoresIndexWaitAndCountdown) {
  LevelObject37& o = Path({0, 3, -1});
  o.waypointIndex = 2;
  o.waitSteps = -1;
  o.returnCountdown = 17;
  MemoryStream out(kStreamReadWrite, 256, nullptr);
  o.SaveState(out);
  const int size = out.Tell();
  o.waypointIndex = 0;
  o.waitSteps = 5;
  o.returnCountdown = 1;
  out.Seek(0, 0);
  o.LoadState(out);
  EXPECT_EQ(out.Tell(), size);
  EXPECT_EQ(o.waypointIndex, 2);
  EXPECT_EQ(o.waitSteps, -1);
  EXPECT_EQ(o.returnCountdown, 17);
}

TEST_F(LevelObject37Test, TheDrawnModelIsAtThePositionPlusTheBob) {
  World& world = StartCharacters();
  FinishLevel(world);
  LevelObject37 o(37, &world);
  o.model = static_cast<AnimatedModel*>(o.AddModelObject(Id(character_files::kRunnerModelName)));
  ASSERT_NE(o.model, nullptr);
  o.x = 2 * kUnit;
  o.y = kUnit;
  o.z = -kUnit;
  o.bobOffset[0] = kUnit / 4;
  o.bobOffset[1] = -kUnit / 2;
  o.bobOffset[2] = kUnit;
  o.SyncRender(nullptr);
  EXPECT_FLOAT_EQ(o.model->position.x, 2.25f);
  EXPECT_FLOAT_EQ(o.model->position.y, 0.5f);
  EXPECT_FLOAT_EQ(o.model->position.z, 0.0f);
  EXPECT_EQ(o.model->matrixValid, 0);
}

}  // namespace
