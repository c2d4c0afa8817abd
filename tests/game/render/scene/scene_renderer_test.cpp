/*
 * Checks what a scene holds and how it changes, mostly without rendering a frame: its two lights,
 * its level meshes and drawables, the eight effect values and its clock. The tests call the
 * scene's methods and then read its public fields directly. Ownership runs through all of them:
 * objects made with new pass to the scene, which deletes each one once, even if it was merged away
 * or refused. Some tests also write fields behind the setters' backs, to check that the scene
 * copes with values its setters would not store.
 */
#include "game/render/scene/scene_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/level/level_mesh_fixture.h"
#include "tests/game/render/scene/scene_fakes.h"

namespace {

using render_test::FakeDrawable;
using render_test::Horizontal;
using render_test::MakeLevelMesh;

// The scene keeps a pointer to r_, so r_ is declared first and TearDown destroys the scene before
// it releases the renderer's resources.
class SceneContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_test::MakeDeviceRenderer(r_);
    scene_ = std::make_unique<SceneRenderer>(&r_);
  }
  void TearDown() override {
    scene_.reset();
    r_.ReleaseResources();
  }
  Renderer r_;
  std::unique_ptr<SceneRenderer> scene_;
};

TEST_F(SceneContentsTest, ConstructionCreatesThePooledLightsAndTheEffectOff) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(scene_->shadowLights[i], nullptr);
    EXPECT_EQ(scene_->shadowLights[i]->ownerArea[0], 3u);
    EXPECT_EQ(scene_->shadowLights[i]->shadowSlot, i);
    float twentieth;
    // The slot is an integer word that holds the bits of a float. Copying the bytes reads those
    // bits, while a plain conversion would turn the integer's value into a float.
    std::memcpy(&twentieth, &scene_->shadowLights[i]->ownerArea[19], sizeof twentieth);
    EXPECT_EQ(twentieth, guest_data::kSceneLightOwnerValue);
  }
  for (float v : scene_->effectValues) EXPECT_EQ(v, guest_data::kRestValue);
  EXPECT_EQ(scene_->sceneScreenPassIndex, -1);
  EXPECT_EQ(scene_->sceneEffectIndex, -1);  // no effect library here
}

// `first` covers x from -2 to 0 and `beside` from 0 to 2 in the same plane, so they merge.
// `other_region` is coplanar but in region 1, and `raised` lies at height 5, so both are listed
// separately.
TEST_F(SceneContentsTest, LevelMeshesMergeIntoACoplanarMeshOfTheirRegionOnly) {
  LevelMesh* first = MakeLevelMesh(r_, Horizontal(-2, 0, -1, 1));
  LevelMesh* beside = MakeLevelMesh(r_, Horizontal(0, 2, -1, 1));
  LevelMesh* other_region = MakeLevelMesh(r_, Horizontal(2, 4, -1, 1));
  LevelMesh* raised = MakeLevelMesh(r_, Horizontal(0, 2, -1, 1, 5));
  scene_->AddLevelMesh(first, 0);
  scene_->AddLevelMesh(beside, 0);
  EXPECT_EQ(scene_->levelMeshCount, 1);
  EXPECT_EQ(first->meshCount, 2);
  // Merging moves the instance over and leaves the source empty: 1 + 1 gives 2 in `first` and 0
  // here.
  EXPECT_EQ(beside->meshCount, 0);
  scene_->AddLevelMesh(other_region, 1);
  scene_->AddLevelMesh(raised, 0);
  ASSERT_EQ(scene_->levelMeshCount, 3);
  EXPECT_EQ(scene_->levelMeshes[1], other_region);
  // The two arrays run in parallel, so entry 1 holds the region of mesh 1.
  EXPECT_EQ(scene_->levelMeshRegions[1], 1);
  EXPECT_EQ(scene_->levelMeshes[2], raised);
  // The emptied mesh stays the scene's: deleted once, with the scene (the sanitizer sees a leak or a
  // second delete).
}

TEST_F(SceneContentsTest, AMeshAddedTwiceIsRegisteredOnceAndDeletedOnce) {
  LevelMesh* mesh = MakeLevelMesh(r_, Horizontal(-2, 0, -1, 1));
  scene_->AddLevelMesh(mesh, 0);
  scene_->AddLevelMesh(mesh, 0);
  EXPECT_EQ(scene_->levelMeshCount, 1);
  // A count of 2 would mean that the mesh had been merged into itself.
  EXPECT_EQ(mesh->meshCount, 1);
  // The scene deletes it once (the sanitizer sees a second delete).
}

TEST_F(SceneContentsTest, AFullMeshTakesNoMoreInstancesAndTheNewOneIsListed) {
  LevelMesh* full = MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1));
  LevelMesh* next = MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1));
  GfxMesh* kept = full->meshes[0];
  // Pretends to be full without filling the slots. Both meshes have the same extent and region, so
  // only the count can stop the merge.
  full->meshCount = kLevelMeshCapacity;
  scene_->AddLevelMesh(full, 0);
  scene_->AddLevelMesh(next, 0);
  EXPECT_EQ(scene_->levelMeshCount, 2);
  EXPECT_EQ(next->meshCount, 1);
  // Only the first slot holds a real mesh, so the true count has to be back before the scene
  // deletes this one.
  full->meshCount = 1;
  EXPECT_EQ(full->meshes[0], kept);
}

TEST_F(SceneContentsTest, CapacitiesRefuseWithoutLosingOwnership) {
  int deleted = 0;
  {
    auto scene = std::make_unique<SceneRenderer>(&r_);
    for (int i = 0; i < kSceneDrawableCapacity; ++i)
      ASSERT_TRUE(scene->AddDrawable(new FakeDrawable(nullptr, "d", false, true, false, 0, &deleted)));
    // The refused drawable is still taken over and deleted, which accounts for the + 1 in the
    // final count. The caller must not delete it again.
    EXPECT_FALSE(scene->AddDrawable(new FakeDrawable(nullptr, "over", false, true, false, 0, &deleted)));
    EXPECT_EQ(scene->drawableCount, kSceneDrawableCapacity);
    // Each mesh gets a region of its own, so none can merge and the last one really meets the
    // limit.
    for (int i = 0; i < kSceneLevelMeshCapacity + 1; ++i) scene->AddLevelMesh(new LevelMesh, i);
    EXPECT_EQ(scene->levelMeshCount, kSceneLevelMeshCapacity);
    // The setter clamps to 0..2: 3 becomes 2 and -1 becomes 0.
    scene->SetShadowLightCount(3);
    EXPECT_EQ(scene->shadowLightCount, 2);
    scene->SetShadowLightCount(-1);
    EXPECT_EQ(scene->shadowLightCount, 0);
  }
  EXPECT_EQ(deleted, kSceneDrawableCapacity + 1);
}

TEST_F(SceneContentsTest, EffectValuesAndTheSceneClock) {
  scene_->SetEffectValues01(1, 2);
  scene_->SetEffectValues45(5, 6);
  // Called out of slot order on purpose. The third argument goes to slot 6, not to the slot after
  // 3.
  scene_->SetEffectValues23(3, 4, 10);
  scene_->SetEffectStrength(0.5f);
  const float expected[8] = {1, 2, 3, 4, 5, 6, 10, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scene_->effectValues[i], expected[i]) << i;
  // Resets slot 7 alone, and slot 6 keeps its 10.
  scene_->ResetEffectStrength();
  EXPECT_EQ(scene_->effectValues[7], guest_data::kRestValue);
  EXPECT_EQ(scene_->effectValues[6], 10.0f);

  render_test::FakeRegionTable regions;
  scene_->SetRegionTable(&regions);
  scene_->Update(0.25f);
  scene_->Update(0.25f);
  EXPECT_FLOAT_EQ(regions.updated, 0.5f);
  EXPECT_FLOAT_EQ(scene_->sceneTime, 0.5f * guest_data::kSceneTimeRate);
  scene_->PrepareLevelMeshes(&r_);
  EXPECT_EQ(regions.prepared, 1);
}

TEST_F(SceneContentsTest, UpdateStepsTheActiveLightsOnlyWhateverTheCountHolds) {
  render_test::CountingLight* lights[2];
  render_test::UseCountingLights(*scene_, lights);
  // List A lies right after the two light slots.
  FakeDrawable opaque(nullptr, "opaque");
  // A loop that trusted a count of 3 would read this drawable as a third light.
  scene_->listA[0] = &opaque;
  scene_->listACount = 1;
  scene_->SetShadowLightCount(1);
  scene_->Update(0.1f);
  EXPECT_EQ(lights[0]->updates, 1);
  EXPECT_EQ(lights[1]->updates, 0);
  // Writing the field skips the setter's clamp, so Update has to limit the count itself: 3 steps
  // two lights and -2 steps none.
  scene_->shadowLightCount = 3;  // the world writes the field itself
  scene_->Update(0.1f);
  EXPECT_EQ(lights[0]->updates, 2);
  EXPECT_EQ(lights[1]->updates, 1);
  scene_->shadowLightCount = -2;
  scene_->Update(0.1f);
  EXPECT_EQ(lights[0]->updates, 2);
  EXPECT_EQ(lights[1]->updates, 1);
  // `opaque` lives on the stack and is gone before TearDown destroys the scene, so the list must
  // not refer to it any longer.
  scene_->listACount = 0;
}

TEST_F(SceneContentsTest, OnlyVisibleDrawablesHearOfTheRegionList) {
  struct Listener : FakeDrawable {
    using FakeDrawable::FakeDrawable;
    // Packs both arguments into one number: a count of 3 and an index of 7 give 307. The starting
    // -1 means that it was never called.
    void ReceiveRegionList(int32_t count, Light* const*, int32_t index) override { heard = count * 100 + index; }
    int heard = -1;
  };
  auto* shown = new Listener(nullptr, "shown");
  auto* hidden = new Listener(nullptr, "hidden");
  // An opacity at the resting value is what counts as hidden here.
  hidden->opacity = guest_data::kRestValue;
  scene_->AddDrawable(shown);
  scene_->AddDrawable(hidden);
  scene_->NotifyVisibleDrawables(3, nullptr, 7);
  EXPECT_EQ(shown->heard, 307);
  EXPECT_EQ(hidden->heard, -1);
}

}  // namespace
