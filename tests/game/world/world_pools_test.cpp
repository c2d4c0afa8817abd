// The world's pooled effects and flash lights: loading, starting near the camera's region, timers,
// circling and flash strength over steps, the level's slot table and the renderer hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/world/camera.h"
#include "game/world/world.h"
#include "platform/quor/log_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/world_files.h"

namespace {

using PoolEffect = world_files::EffectSlot;
using PoolFlash = world_files::FlashSlot;

// One unit in 16.16 fixed point, the form in which the world takes positions: 0x18000 is 1.5 and
// -U is -1.0. The slots and lights hold the converted floats.
constexpr int32_t U = 0x10000;

class WorldPoolsTest : public world_test::WorldTest {
 protected:
  // The parts are loaded before the camera gets its region, because room_a is looked up among the
  // loaded entities. The region is set by hand, since starting an effect or a flash fails without
  // one. Both pool files are written even when a test passes an empty list. The checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  World& Build(const std::vector<PoolEffect>& effects, const std::vector<PoolFlash>& flashes) {
    StartWorld([&](archive_builder::ArchiveBuilder& b) {
      b.Add(guest_data::kEffectPoolFileName, world_files::EffectPoolBytes(effects), archive_builder::kStored, 7);
      b.Add(guest_data::kFlashPoolFileName, world_files::FlashPoolBytes(flashes), archive_builder::kStored, 7);
    });
    World& world = MakeWorld();
    EXPECT_TRUE(LoadParts(world));
    world.camera = new Camera(&world);
    world.camera->region = world.FindEntityByName("room_a");
    EXPECT_TRUE(world.LoadEffects(renderer_));
    EXPECT_TRUE(world.LoadFlashLights());
    return world;
  }
  // Reads the point from the particle system itself and not from the slot's own position field, so
  // the circling test sees where the system was really moved.
  static GfxVector3 Position(const EffectSlot* slot) {
    GfxVector3 p;
    slot->system->GetPosition(&p);
    return p;
  }
};

// The duration and period are in milliseconds, the radius in 16.16 fixed point.
PoolEffect Effect(uint32_t duration_ms, uint32_t radius = 0, uint32_t period_ms = 0) {
  PoolEffect slot;
  slot.duration_ms = duration_ms;
  slot.radius = radius;
  slot.period_ms = period_ms;
  return slot;
}

// The three channels differ so that the scaling shows: red at 1.0 reads directly as the strength,
// while green at 0.5 must follow at half of it.
PoolFlash Flash(uint32_t attack, uint32_t hold, uint32_t release) {
  PoolFlash slot;
  slot.light.colour[0] = 1.0f;
  slot.light.colour[1] = 0.5f;
  slot.light.colour[2] = 0.0f;
  slot.attack_ms = attack;
  slot.hold_ms = hold;
  slot.release_ms = release;
  return slot;
}

TEST_F(WorldPoolsTest, SlotsLoadIdleAndStartWithTheirDurationsInSteps) {
  World& world = Build({Effect(1000), Effect(500, 0x18000, 1000)}, {Flash(100, 0, 0)});
  ASSERT_EQ(world.effectCount, 2);
  ASSERT_EQ(world.flashCount, 1);
  // A timer of -1 means idle, for both pools. It is not the same as 0: a flash that has just
  // started stands at 0, and so does an effect that has run out.
  EXPECT_EQ(world.effectTimers[0], -1);
  EXPECT_EQ(world.flashTimers[0], -1);
  EXPECT_FLOAT_EQ(world.effects[1]->radius, 1.5f);
  EXPECT_EQ(world.effects[1]->period, 1000u);
  // The particle system exists from loading on, but its emission scale of 0 keeps it from emitting
  // until the slot is started.
  EXPECT_EQ(world.effects[0]->system->emissionScale, 0.0f);
  EXPECT_NE(world.effects[0]->system->kind, nullptr);
  EXPECT_EQ(world.flashes[0]->baseColour[1], 0.5f);

  struct Case {
    int32_t duration;
    int32_t steps;
  };
  // -1 takes the slot's own 1000 ms; under 17 ms (0 steps) and negative give 4 steps.
  for (const Case& c : {Case{-1, 60}, Case{0, 4}, Case{16, 4}, Case{17, 1}, Case{-5, 4}, Case{250, 15}}) {
    SCOPED_TRACE(c.duration);
    EffectSlot* started = world.StartEffectAt(0, c.duration, 2 * U, 3 * U, -U);
    // The slot is not reset between the cases, so each one after the first also shows that
    // starting a running slot replaces its timer and returns the same slot.
    ASSERT_EQ(started, world.effects[0]);
    // Steps are milliseconds x 60 / 1000, rounded down: 250 gives 15, 17 gives 1 (1.02) and 16
    // gives 0 (0.96), which is then replaced by 4. So 17 ms runs for less time than 16 ms.
    EXPECT_EQ(world.effectTimers[0], c.steps);
    EXPECT_EQ(started->system->emissionScale, 1.0f);
    EXPECT_FLOAT_EQ(started->position[0], 2.0f);
    EXPECT_FLOAT_EQ(started->position[1], 3.0f);
    EXPECT_FLOAT_EQ(started->position[2], -1.0f);
  }
}

TEST_F(WorldPoolsTest, OnlyPointsNearTheCameraRegionStartAnything) {
  World& world = Build({Effect(1000)}, {Flash(0, 100, 0)});
  // room_a spans x 0 to 5, y 0 to 5.
  EXPECT_NE(world.StartEffectAt(0, -1, 5 * U + 0x1E666, 2 * U, 0), nullptr);  // 1.9 beyond the right side
  // The successful start above set the timer to 60. Back at idle, the check below can show that
  // refused starts leave it alone.
  world.effectTimers[0] = -1;
  // Together with the start at 1.9 this places the limit around the region between 1.9 and 2.1
  // units: 0x1E666 is about 1.9 and 0x21999 about 2.1.
  EXPECT_EQ(world.StartEffectAt(0, -1, 5 * U + 0x21999, 2 * U, 0), nullptr);  // 2.1 beyond
  EXPECT_EQ(world.StartEffectAt(0, -1, 2 * U, -0x21999, 0), nullptr);          // 2.1 below
  EXPECT_EQ(world.effectTimers[0], -1);
  EXPECT_EQ(world.StartFlashLightAt(0, -0x21999, 2 * U, 0), nullptr);
  EXPECT_EQ(world.flashTimers[0], -1);
  // Whatever its name suggests, this call starts flash slot 0: the flash timer goes from -1 to 0
  // and the light moves to the given point.
  ASSERT_NE(world.StopEffectAt(0, 2 * U, 2 * U, -U), nullptr);
  EXPECT_EQ(world.flashTimers[0], 0);
  EXPECT_FLOAT_EQ(world.flashes[0]->light->position.y, 2.0f);
  // Without a current region nothing is shown.
  world.camera->region = nullptr;
  // The call above left this timer at 0, so it must be idle again for the last check to mean
  // anything.
  world.flashTimers[0] = -1;
  EXPECT_EQ(world.StartEffectAt(0, -1, 2 * U, 2 * U, 0), nullptr);
  EXPECT_EQ(world.StartFlashLightAt(0, 2 * U, 2 * U, 0), nullptr);
  EXPECT_EQ(world.effectTimers[0], -1);
  EXPECT_EQ(world.flashTimers[0], -1);
}

// A refused slot is said in the log once per pool, however many steps ask for it.
TEST_F(WorldPoolsTest, SlotsOutsideThePoolsAreRefusedAndSaidOnce) {
  // With one slot in each pool only index 0 is valid, so 1 is the first index past the end and -1
  // the last one before the start.
  World& world = Build({Effect(1000)}, {Flash(0, 100, 0)});
  // The capture begins after the world is built, which keeps messages from loading out of it.
  quor::log::control::BeginCapture();
  // This makes 3 x 3 x 2 = 18 refused calls for six expected lines: a repeat is recognised by pool
  // and slot number together, so a new bad number is still reported.
  for (int step = 0; step < 3; ++step)
    for (int32_t slot : {-1, 1, 40}) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(world.StartEffectAt(slot, -1, 2 * U, 2 * U, 0), nullptr);
      EXPECT_EQ(world.StartFlashLightAt(slot, 2 * U, 2 * U, 0), nullptr);
    }
  std::vector<std::string> said;
  for (const auto& line : quor::log::control::CapturedLines())
    if (line.text.find("is not one of the pool") != std::string::npos) said.push_back(line.text);
  quor::log::control::EndCapture();
  EXPECT_EQ(said, (std::vector<std::string>{
                      "World: effect slot -1 is not one of the pool's 1",
                      "World: flash-light slot -1 is not one of the pool's 1",
                      "World: effect slot 1 is not one of the pool's 1",
                      "World: flash-light slot 1 is not one of the pool's 1",
                      "World: effect slot 40 is not one of the pool's 1",
                      "World: flash-light slot 40 is not one of the pool's 1",
                  }));
  // The valid slot 0 must not have been started in place of a refused one.
  EXPECT_EQ(world.effectTimers[0], -1);
  EXPECT_EQ(world.flashTimers[0], -1);
}

TEST_F(WorldPoolsTest, EffectsCountDownCircleBackwardsAndStopEmitting) {
  // Radius 2.0, one turn in 6 steps, 6 steps long; a second still one; a third with a period under a step.
  World& world = Build({Effect(100, 2 * U, 100), Effect(50), Effect(100, 2 * U, 10)}, {});
  world.StartEffectAt(0, -1, U, U, 0);
  world.StartEffectAt(1, -1, U, U, 0);
  // A period of 10 ms is 0 whole steps, which gives no angle to turn by. The system then stays at
  // its start point, x 3 and z 0, without the radius being added.
  world.StartEffectAt(2, -1, 3 * U, 2 * U, 0);
  struct Step {
    float x, z;  // of slot 0 after the step: (1 + 2 cos a, 1, 2 sin a), a = t x 60 degrees
  };
  // The t of the angle is the timer after the step. It counts down, so the circle runs backwards:
  // after the first step t is 5, the angle 300 degrees, x = 1 + 2 x 0.5 = 2 and z = 2 x -0.866 =
  // -1.732.
  const Step steps[] = {{2.0f, -1.7320508f}, {0.0f, -1.7320508f}, {-1.0f, 0.0f},
                        {0.0f, 1.7320508f},  {2.0f, 1.7320508f},  {3.0f, 0.0f}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    world.UpdateEffects();
    EXPECT_EQ(world.effectTimers[0], static_cast<int32_t>(5 - i));
    // It emits until its last step.
    EXPECT_EQ(world.effects[0]->system->emissionScale, i < 5 ? 1.0f : 0.0f);
    const GfxVector3 p = Position(world.effects[0]);
    // An absolute tolerance is needed because the sine and cosine leave tiny remainders where the
    // exact value is 0, and a relative comparison would reject those.
    EXPECT_NEAR(p.x, steps[i].x, 1e-5);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_NEAR(p.z, steps[i].z, 1e-5);
    const GfxVector3 still = Position(world.effects[2]);
    EXPECT_EQ(still.x, 3.0f);
    EXPECT_EQ(still.z, 0.0f);
  }
  EXPECT_EQ(world.effects[0]->system->emissionScale, 0.0f);
  EXPECT_EQ(world.effects[1]->system->emissionScale, 0.0f);  // 3 steps, ended earlier
  EXPECT_EQ(world.effectTimers[1], 0);
  // One update more than the effect lasts: the timer stays at 0 instead of falling to -1, and the
  // system rests at angle 0, x = 1 + 2 = 3.
  world.UpdateEffects();
  EXPECT_EQ(world.effectTimers[0], 0);
  EXPECT_NEAR(Position(world.effects[0]).x, 3.0f, 1e-5);
}

TEST_F(WorldPoolsTest, FlashesFadeInHoldFadeOutAndGoIdle) {
  // Attack 6 steps, hold 3, release 6; and one of all zeros.
  World& world = Build({}, {Flash(100, 50, 100), Flash(0, 0, 0)});
  ASSERT_NE(world.StartFlashLightAt(0, U, U, 0), nullptr);
  ASSERT_NE(world.StartFlashLightAt(1, U, U, 0), nullptr);
  // The strength at timer t is t / 6 during the attack (t 0 to 5), 1 during the hold (6 to 8) and
  // (15 - t) / 6 during the release (9 to 15). The release itself begins at full strength, so 1.0
  // appears four times for a hold of three steps.
  const float expected[] = {0.0f,     1 / 6.0f, 2 / 6.0f, 3 / 6.0f, 4 / 6.0f, 5 / 6.0f, 1.0f, 1.0f,
                            1.0f,     1.0f,     5 / 6.0f, 4 / 6.0f, 3 / 6.0f, 2 / 6.0f, 1 / 6.0f, 0.0f};
  for (size_t t = 0; t < std::size(expected); ++t) {
    SCOPED_TRACE(t);
    world.UpdateFlashLights();
    EXPECT_FLOAT_EQ(world.flashes[0]->light->colour[0], expected[t]);
    EXPECT_FLOAT_EQ(world.flashes[0]->light->colour[1], 0.5f * expected[t]);
    // An update sets the colour for the current timer and then advances it, so after round t it
    // holds t + 1. The last round, which goes dark, sets it to -1 and not to 16.
    EXPECT_EQ(world.flashTimers[0], t + 1 < std::size(expected) ? static_cast<int32_t>(t + 1) : -1);
    // All zeros: idle at the first update, dark.
    EXPECT_EQ(world.flashTimers[1], -1);
    EXPECT_EQ(world.flashes[1]->light->colour[0], 0.0f);
  }
  // A restart begins the attack again.
  world.StartFlashLightAt(0, U, U, 0);
  world.UpdateFlashLights();
  EXPECT_EQ(world.flashTimers[0], 1);
  EXPECT_EQ(world.flashes[0]->light->colour[0], 0.0f);
}

TEST_F(WorldPoolsTest, TheLevelDecidesWhichSlotsAreDrawn) {
  // Empty pools are enough: the answer depends on the slot number and the level, and slot 85 is
  // asked about without being loaded.
  World& world = Build({}, {});
  struct Case {
    int32_t level;
    std::vector<int32_t> used, unused;
  };
  const Case cases[] = {
      {4, {0, 4, 5, 18, 42, 85}, {6, 7, 16, 17, 43, 84}},
      {6, {6}, {5, 7}},
      {18, {7}, {5, 6}},
      {19, {16, 17}, {7}},
      {20, {16, 17}, {43}},
      {22, {43, 60, 84}, {5, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The level index is read at each query, so one world serves all the cases.
    info_->index = c.level;
    for (int32_t slot : c.used) EXPECT_EQ(world.IsEffectUsedInLevel(slot), 1) << slot;
    for (int32_t slot : c.unused) EXPECT_EQ(world.IsEffectUsedInLevel(slot), 0) << slot;
  }
  // Without a player of kind 4 the slots 8 to 15 are drawn.
  for (int32_t slot = 8; slot <= 15; ++slot) EXPECT_EQ(world.IsEffectUsedInLevel(slot), 1);
}

TEST_F(WorldPoolsTest, UsedSystemsAndRunningFlashesReachTheRenderer) {
  // Eight slots are loaded so that 6 and 7 exist and are left out by the level's table, not for
  // want of data.
  std::vector<PoolEffect> effects(8, Effect(1000));
  World& world = Build(effects, {Flash(0, 100, 0), Flash(0, 100, 0), Flash(0, 100, 0)});
  info_->index = 4;  // slots 5 to 7: only 5
  ParticleEngine* batch = renderer_->particleEngines[0];
  batch->Restart();
  // None of the effects has been started, so registration goes by the level's table and not by the
  // timers.
  world.RegisterEffectEmitters();
  Drawable* listed[16];
  int32_t count = 0;
  batch->AppendEmitters(listed, &count);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(listed[0], world.effects[0]->system);
  EXPECT_EQ(listed[5], world.effects[5]->system);

  // The region table with room_a current takes the lights of flashes 0 and 2.
  world.regionTable->collisionMap = world.collisionMap->SolidList();
  ASSERT_EQ(world.regionTable->Load(info_->regionFileId, renderer_), 1);
  ASSERT_EQ(world.regionTable->SelectRegion(renderer_, 0, -1), 1);
  world.StartFlashLightAt(0, U, U, 0);
  world.StartFlashLightAt(2, U, U, 0);
  // Flash 1 was never started, and its timer of -1 keeps its light out. The other two are listed
  // in slot order.
  world.AddActiveFlashLightsToRegion();
  const RegionRecord& room = world.regionTable->regions[0];
  ASSERT_EQ(room.extraLightCount, 2);
  // The region lists the flash's own light by pointer, so later changes of its colour reach the
  // region without adding it again.
  EXPECT_EQ(room.extraLights[0], world.flashes[0]->light);
  EXPECT_EQ(room.extraLights[1], world.flashes[2]->light);
}

TEST_F(WorldPoolsTest, MalformedPoolFilesAreDataFaultsNamingTheFile) {
  struct Case {
    const char* what;
    bool effects;
    archive_builder::Bytes bytes;
    const char* fault;
    int32_t whole;
  };
  archive_builder::Bytes cut_effect = world_files::EffectPoolBytes({Effect(1000)});
  cut_effect.resize(cut_effect.size() - 2);
  // Lights of type 3 hold three more values (the point they aim at): the second slot is cut inside its
  // three words, as a builder that left those values out would cut it.
  PoolFlash aimed = Flash(1, 2, 3);
  aimed.light.type = 3;
  archive_builder::Bytes cut_light = world_files::FlashPoolBytes({aimed, aimed});
  cut_light.resize(cut_light.size() - 12);
  // The second argument of the pool builders writes a count larger than the slots that follow. The
  // last column is the number of slots read before the fault: only the cut light file has a whole
  // slot ahead of the broken one.
  const Case cases[] = {
      {"no effect count", true, {1}, "ends inside a number", 0},
      {"more effects than bytes", true, world_files::EffectPoolBytes({Effect(1)}, 3), "3 effect slots do not fit", 0},
      {"an effect without its words", true, cut_effect, "slot 0 ends before its three words", 0},
      {"more flashes than bytes", false, world_files::FlashPoolBytes({Flash(1, 2, 3)}, 9),
       "9 flash-light slots do not fit", 0},
      {"a light cut short", false, cut_light, "slot 1 ends before its three words", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an archive and a world of its own. The framework has already run SetUp once,
    // so the teardown comes first, and the framework's final TearDown pairs with the last SetUp
    // here.
    TearDown();
    SetUp();
    const char* name = c.effects ? guest_data::kEffectPoolFileName : guest_data::kFlashPoolFileName;
    StartWorld([&](archive_builder::ArchiveBuilder& b) { b.Add(name, c.bytes, archive_builder::kStored, 7); });
    World& world = MakeWorld();
    EXPECT_FALSE(c.effects ? world.LoadEffects(renderer_) : world.LoadFlashLights());
    ExpectFault(name, c.fault);
    // What was whole stays, and is released with the world.
    EXPECT_EQ(c.effects ? world.effectCount : world.flashCount, c.whole);
  }
}

}  // namespace
