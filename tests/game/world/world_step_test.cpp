// The world's step and frame: the step's order, the player's controller link, the camera focus, the
// clocks and presence; the frame's lights, backdrop, region selection, focus and slow-motion effects,
// and what a drawn frame sets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/data/input_binding.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/light.h"
#include "game/render/model/static_model.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/services/progress_data.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "platform/quor/kernel/xam_user.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "tests/game/world/world_motion_fixture.h"
#include "tests/support/world_files.h"

namespace {

constexpr int32_t U = 0x10000;

std::vector<std::string>* gLog = nullptr;

// An entity that writes its interactions and updates into the step's log with the world's clock.
class StepEntity : public Entity {
 public:
  using Entity::Entity;
  void Interact(Entity*) override { gLog->push_back("interact " + std::string(name)); }
  void Update() override { gLog->push_back("update " + std::string(name) + " at " + std::to_string(world->stepCount)); }
};

// The camera's step in the log, with the effect timer it sees.
class StepCamera : public Camera {
 public:
  using Camera::Camera;
  void Update() override {
    gLog->push_back("camera timer " + std::to_string(world->effectTimers[0]));
    Camera::Update();
  }
};

// The scene's per-step update reaches its region table; this one writes the step into the log.
class StepRegions : public SceneRegionTable {
 public:
  explicit StepRegions(World* world) : world_(world) {}
  int32_t CurrentRegionIndex() const override { return -1; }
  void Update(float) override {
    gLog->push_back("scene timer " + std::to_string(world_->effectTimers[0]) + " at " +
                    std::to_string(world_->stepCount));
  }
  void GetCurrentRegionData(LevelMesh* const** list, int32_t* count) override {
    *list = nullptr;
    *count = 0;
  }
  void FillDrawLists(Drawable**, int32_t*, int32_t, Drawable**, int32_t*, int32_t) override {}
  void PrepareRegions(Renderer*) override {}

 private:
  World* world_;
};

using world_test::IdAction;

class WorldStepTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    gLog = &log_;
    classes_.classes[0] = &MakeAction<IdAction<0>>;
    classes_.classes[5] = &MakeAction<IdAction<5>>;
    classes_.classes[120] = &MakeAction<IdAction<120>>;
  }
  void TearDown() override {
    gLog = nullptr;
    world_test::WorldTest::TearDown();
  }
  World& Build() {
    StartWorld([](archive_builder::ArchiveBuilder& b) {
      world_files::EffectSlot effect;
      b.Add(guest_data::kEffectPoolFileName, world_files::EffectPoolBytes({effect}), archive_builder::kStored, 7);
      b.Add(guest_data::kFlashPoolFileName, world_files::FlashPoolBytes({}), archive_builder::kStored, 7);
    });
    World& world = MakeWorld();
    EXPECT_TRUE(LoadParts(world));
    world.scene->viewCamera = new ViewCamera;
    world.scene->viewCamera->Init();
    world.inputBinding = new InputBinding(&GetEngine()->input_events());
    world.camera = new StepCamera(&world);
    EXPECT_TRUE(world.LoadEffects(renderer_));
    EXPECT_TRUE(world.LoadFlashLights());
    return world;
  }
  // A character of the kind in room_a with the test actions; not one of the level's entities.
  Character& MakeCharacter(World& world, int32_t kind, int32_t x) {
    auto character = std::make_unique<Character>(3, &world);
    character->typeCode = kCharacterTypeCode;
    character->kind = kind;
    character->x = x;
    character->y = U;
    character->h = U;
    character->region = world.FindEntityByName("room_a");
    character->registry = new ActionRegistry(character.get(), classes_);
    character->registry->SwitchStateNow(0);
    characters_.push_back(std::move(character));
    return *characters_.back();
  }
  Entity& AddStepEntity(World& world, const char* name, uint32_t flags) {
    auto* e = new StepEntity(0, &world);
    e->name = new char[std::strlen(name) + 1];
    std::strcpy(e->name, name);
    e->flags = flags;
    EXPECT_TRUE(world.level->AddEntity(e));
    return *e;
  }

  std::vector<std::string> log_;
  ActionClassTable classes_;
  std::vector<std::unique_ptr<Character>> characters_;
};

TEST_F(WorldStepTest, AStepRunsInItsOrder) {
  World& world = Build();
  AddStepEntity(world, "hunter", kEntityInteractionTarget | kEntityInteractionInitiator);
  AddStepEntity(world, "prey", kEntityInteractionTarget);
  world.level->FinishLoading();
  StepRegions regions(&world);
  world.scene->SetRegionTable(&regions);
  world.camera->region = world.FindEntityByName("room_a");
  ASSERT_NE(world.StartEffectAt(0, 100, U, U, 0), nullptr);  // 6 steps
  world.Update();
  world.scene->SetRegionTable(world.regionTable);
  // Interactions, then the entities, the camera, the pools (between the camera and the scene), the
  // scene, and the clocks last.
  EXPECT_EQ(log_, (std::vector<std::string>{"interact prey", "update hunter at 0", "update prey at 0",
                                            "camera timer 6", "scene timer 5 at 0"}));
  EXPECT_EQ(world.stepCount, 1u);
  EXPECT_EQ(world.stepsSinceRender, 1);
}

TEST_F(WorldStepTest, ThePlayerTakesInputOnlyWhileTheCameraShowsIt) {
  World& world = Build();
  world.level->FinishLoading();
  Character& player = MakeCharacter(world, 4, U);
  world.player = &player;
  world.camera->SetTarget(&player, 0);
  world.Update();
  EXPECT_EQ(player.link(), world.inputBinding);
  // A blend takes the input away for its length.
  world.camera->BeginBlend(3);
  world.Update();
  EXPECT_EQ(player.link(), nullptr);
  world.camera->blendStep = 3;
  world.Update();
  EXPECT_EQ(player.link(), world.inputBinding);
  // A camera on another entity does too; a link to another controller is never taken.
  world.camera->SetTarget(world.FindEntityByName("exit"), 0);
  world.Update();
  EXPECT_EQ(player.link(), nullptr);
  InputBinding stream_controller(&GetEngine()->input_events());
  player.SetTimeOrLink(&stream_controller);
  world.Update();
  EXPECT_EQ(player.link(), &stream_controller);
}

TEST_F(WorldStepTest, AFocusReturnsTheCameraToThePlayerWhenItRunsOut) {
  World& world = Build();
  world.level->FinishLoading();
  Character& player = MakeCharacter(world, 4, U);
  world.player = &player;
  Entity* exit = world.FindEntityByName("exit");
  world.FocusCameraOn(exit, 1, 34, 0);  // 2 steps, from the exit's frames
  world.Update();
  EXPECT_EQ(world.camera->followedEntity, exit);
  EXPECT_EQ(world.camera->followMode, 1);
  world.Update();
  EXPECT_EQ(world.camera->followedEntity, &player);
  EXPECT_EQ(world.camera->followMode, 0) << "the player is followed from its region";
  EXPECT_EQ(world.cameraFocusSteps, 0);
  // 0 never returns it.
  world.FocusCameraOn(exit, 0, 0, 0);
  for (int i = 0; i < 3; ++i) world.Update();
  EXPECT_EQ(world.camera->followedEntity, exit);
}

TEST_F(WorldStepTest, TheLevelTimeCountsWhileTheClockRunsAndPresenceEveryMinute) {
  World& world = Build();
  world.level->FinishLoading();
  quor::kernel::SetUserSignin(0, kXamUserSignedInOnline, "Ayla", 0x0009000000000A01ull);
  ProgressData progress;
  progress.saved_slot = 1;
  world.progress = &progress;
  info_->index = 3;
  Character& other = MakeCharacter(world, 5, U);
  world.player = &other;
  world.Update();
  EXPECT_EQ(world.stats->words[0], 0);
  world.levelClockRunning = 1;
  world.stepCount = 3598;
  world.Update();
  EXPECT_EQ(world.stats->words[0], 1);
  world.Update();  // step 3600 with a player of kind 5: no presence
  EXPECT_FALSE(quor::kernel::UserProperty(0, 0x10000003).has_value());
  Character& player = MakeCharacter(world, 4, U);
  world.player = &player;
  world.stepCount = 7199;
  world.Update();
  const auto minutes = quor::kernel::UserProperty(0, 0x10000003);
  ASSERT_TRUE(minutes.has_value());
  uint32_t value = 0;
  std::memcpy(&value, minutes->data(), 4);
  EXPECT_EQ(value, 60u);  // the level's own time does not count here: 216,000 steps left
  EXPECT_EQ(quor::kernel::UserContext(0, 1), 1u);
  world.progress = nullptr;
  quor::kernel::ResetUsers();
}

TEST_F(WorldStepTest, AFrameLightsTheCameraRegionAndSelectsIt) {
  World& world = Build();
  world.level->FinishLoading();
  world.regionTable->collisionMap = world.collisionMap->SolidList();
  ASSERT_EQ(world.regionTable->Load(info_->regionFileId, renderer_), 1);
  auto* backdrop = new StaticModel;
  world.scene->AddDrawable(backdrop);
  world.backdrop = backdrop;
  struct Listener : Drawable {
    void ReceiveRegionList(int32_t, Light* const*, int32_t index) override { heard = index; }
    int32_t heard = -1;
  };
  auto* listener = new Listener;
  world.scene->AddDrawable(listener);
  Entity* room_b = world.FindEntityByName("room_b");
  room_b->region = room_b;
  world.camera->SetTarget(room_b, 0);
  world.camera->Update();
  world.stepsSinceRender = 3;
  info_->lightOffsets[0][0] = 1.0f;
  info_->lightOffsets[0][1] = 0.5f;
  info_->backdropOffset[0] = 0.5f;
  info_->backdropOffset[1] = -1.0f;
  info_->backdropOffset[2] = 20.0f;
  ASSERT_EQ(info_->lightCount, 1);
  // What the frame must set, set otherwise beforehand: the backdrop's matrix current, the scene's light
  // words unlike the level's (the second beyond the level's one light).
  backdrop->matrixValid = 1;
  info_->lightEffectIndices[0] = 5;
  info_->lightEffectIndices[1] = 6;
  renderer_->sceneLightWords[0] = 7;
  renderer_->sceneLightWords[1] = 8;
  ParticleEngine* batch = renderer_->particleEngines[0];
  batch->Restart();
  world.Render(renderer_);
  EXPECT_EQ(world.renderSteps, 3);
  EXPECT_EQ(world.stepsSinceRender, 0);
  // The sample's one light (moved to the offset (1, 0.5, -4)) before room_b's centre (12, 2.5), reaching
  // from 1 to 10.
  EXPECT_EQ(world.scene->shadowLightCount, 1);
  Light* light = world.scene->shadowLights[0];
  EXPECT_FLOAT_EQ(light->position.x, 13.0f);
  EXPECT_FLOAT_EQ(light->position.y, 3.0f);
  EXPECT_FLOAT_EQ(light->position.z, -4.0f);
  EXPECT_GT(light->direction.z, 0.9f);  // aimed back at the region's centre
  EXPECT_FLOAT_EQ(light->outerRange, 10.0f);
  // The backdrop at its offset from the region's centre.
  EXPECT_FLOAT_EQ(backdrop->position.x, 12.5f);
  EXPECT_FLOAT_EQ(backdrop->position.y, 1.5f);
  EXPECT_FLOAT_EQ(backdrop->position.z, 20.0f);
  EXPECT_FLOAT_EQ(backdrop->scale.x, 3.0f);
  EXPECT_EQ(backdrop->matrixValid, 0);
  EXPECT_EQ(renderer_->sceneLightWords[0], 5);
  EXPECT_EQ(renderer_->sceneLightWords[1], 8);
  // The region was selected anew: the used effects are registered with the batch again.
  EXPECT_EQ(world.regionTable->currentRegion, 1);
  Drawable* listed[4];
  int32_t count = 0;
  batch->AppendEmitters(listed, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(listed[0], world.effects[0]->system);
  // The same region again changes nothing; a refresh selects it anew.
  batch->Restart();
  world.Render(renderer_);
  count = 0;
  batch->AppendEmitters(listed, &count);
  EXPECT_EQ(count, 0);
  world.RefreshRegionTable();
  EXPECT_EQ(world.regionTable->currentRegion, -1);
  world.Render(renderer_);
  EXPECT_EQ(world.regionTable->currentRegion, 1);
  // Drawing tells the drawables of the current region's lights.
  EXPECT_EQ(world.Draw(renderer_), 1);
  EXPECT_EQ(listener->heard, 1);
}

TEST_F(WorldStepTest, TheFocusRampsWithStandingAndEngagement) {
  World& world = Build();
  world.level->FinishLoading();
  Character& player = MakeCharacter(world, 4, 2 * U);
  world.player = &player;
  info_->focusNear = 4.0f;
  info_->focusFar = 8.0f;
  struct Frame {
    int32_t action;
    int32_t steps;
    float weight;
    uint8_t engaged;
  };
  // Standing ramps up over 60 steps; another action down; an engagement up to 240 and back down after.
  const Frame frames[] = {{0, 30, 0.5f, 0},          {0, 40, 1.0f, 0},   {120, 20, 80 / 240.0f, 1},
                          {120, 200, 1.0f, 1},        {0, 120, 0.5f, 1},  {0, 130, 0.0f, 0},
                          {0, 30, 0.5f, 0},           {5, 20, 10 / 60.0f, 0}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.action * 1000 + f.steps);
    player.registry->SwitchStateNow(f.action);
    world.stepsSinceRender = f.steps;
    world.Render(renderer_);
    EXPECT_FLOAT_EQ(renderer_->materialBlendWeight, f.weight);
    EXPECT_EQ(world.engaged, f.engaged);
  }
}

TEST_F(WorldStepTest, TheFocusCentresBetweenThePlayerAndItsOpponent) {
  World& world = Build();
  world.level->FinishLoading();
  Character& player = MakeCharacter(world, 4, 2 * U);
  Character& opponent = MakeCharacter(world, 5, 6 * U);
  world.player = &player;
  info_->focusNear = 4.0f;
  info_->focusFar = 8.0f;
  info_->focusSwitch = 1;
  info_->focusStrength = 0.75f;
  float vector[4];
  auto read = [&] {
    ASSERT_GE(renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(30), vector, 4), 0);
  };
  world.Render(renderer_);
  read();
  EXPECT_FLOAT_EQ(vector[0], 0.25f);  // 1 / near
  EXPECT_FLOAT_EQ(vector[1], 0.125f);
  EXPECT_FLOAT_EQ(vector[2], 2.0f);
  EXPECT_FLOAT_EQ(vector[3], 1.25f);  // the centre raised by a quarter
  EXPECT_FLOAT_EQ(renderer_->materialBlendValue, 0.75f);
  // With an opponent 4.0 away: the centre halfway, near 1 / (0.5 x 2.0).
  player.opponent = &opponent;
  world.Render(renderer_);
  read();
  EXPECT_FLOAT_EQ(vector[0], 1.0f);
  EXPECT_FLOAT_EQ(vector[2], 4.0f);
  EXPECT_FLOAT_EQ(world.opponentFocusPoint[0], 6.0f);
  // Both in one column: the near value stays off, never infinite.
  opponent.x = player.x;
  world.Render(renderer_);
  read();
  EXPECT_EQ(vector[0], 0.0f);
  // A level without a near band keeps it off with an opponent too.
  opponent.x = 6 * U;
  info_->focusNear = 0.0f;
  world.Render(renderer_);
  read();
  EXPECT_EQ(vector[0], 0.0f);
}

TEST_F(WorldStepTest, ASlowMotionDarkensAroundThePlayerUntilTheScaleIsBack) {
  World& world = Build();
  world.level->FinishLoading();
  Character& player = MakeCharacter(world, 4, 2 * U);
  world.player = &player;
  world.UpdateTimeScale(0x8000);
  world.Update();
  // smoothed 1 - 0.5 x 0.1 = 0.95; strength 2 x 0.05 = 0.1.
  EXPECT_FLOAT_EQ(world.smoothedTimeScale, 0.95f);
  EXPECT_FLOAT_EQ(world.scene->effectValues[7], 0.1f);
  EXPECT_FLOAT_EQ(world.scene->effectValues[4], 0.9f * 0.25f + 0.1f);
  EXPECT_FLOAT_EQ(world.scene->effectValues[5], 0.1f * 0.25f + 0.9f);
  EXPECT_FLOAT_EQ(world.scene->effectValues[2], 1.0f);
  EXPECT_FLOAT_EQ(world.scene->effectValues[6], 10.0f);
  EXPECT_GT(world.scene->effectValues[0], 0.0f);
  world.ResetTimeScale();
  int steps = 0;
  while (world.scene->effectValues[7] != 0.0f && steps < 200) {
    world.Update();
    ++steps;
  }
  EXPECT_LT(steps, 200);
  EXPECT_GT(world.smoothedTimeScale, 0.99f);
}

TEST_F(WorldStepTest, ADrawnFrameSetsColoursAndBandsAndASkippedOneNothing) {
  World& world = Build();
  world.level->FinishLoading();
  info_->bandStarts[0] = 2.0f;  // the sample's band moved to start at 2
  Effect* effect = renderer_->mainEffect;
  world.skipDrawFrames = 1;
  world.renderSteps = 2;
  ParticleEngine* batch = renderer_->particleEngines[0];
  const float clock = batch->clock;
  EXPECT_EQ(world.Draw(renderer_), 0);
  EXPECT_EQ(world.skipDrawFrames, 0);
  EXPECT_EQ(batch->clock, clock);
  EXPECT_EQ(world.Draw(renderer_), 1);
  EXPECT_NE(batch->clock, clock);
  // The sample's light 0 (red, 0.8) and ambient colour (white, 1.0); one band (the second record).
  float colour[4];
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(9), colour, 4), 0);
  EXPECT_FLOAT_EQ(colour[0], 0.8f);
  EXPECT_FLOAT_EQ(colour[1], 0.0f);
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(11), colour, 4), 0);
  EXPECT_FLOAT_EQ(colour[1], 1.0f);
  int32_t bands = -1;
  ASSERT_GE(effect->Get()->GetInt(renderer_->GetHandle(36), &bands), 0);
  EXPECT_EQ(bands, 1);
  // The band (blue, 2 to 4, low 0.1, high 0.9): colours, starts, inverse lengths, lows and spans.
  float block[16];
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(37), block, 16), 0);
  EXPECT_FLOAT_EQ(block[2], 1.0f);
  float band[4];
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(38), band, 4), 0);
  EXPECT_FLOAT_EQ(band[0], 2.0f);
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(39), band, 4), 0);
  EXPECT_FLOAT_EQ(band[0], 0.5f);  // 1 / (4 - 2)
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(40), band, 4), 0);
  EXPECT_FLOAT_EQ(band[0], 0.1f);
  ASSERT_GE(effect->Get()->GetFloatArray(renderer_->GetHandle(41), band, 4), 0);
  EXPECT_FLOAT_EQ(band[0], 0.8f);
  EXPECT_EQ(renderer_->bandSwitch, 0);
  // A frame of no steps runs no particle pass.
  world.renderSteps = 0;
  const float after = batch->clock;
  world.Draw(renderer_);
  EXPECT_EQ(batch->clock, after);
}

}  // namespace
