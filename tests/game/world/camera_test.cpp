// The camera: framing within a region and without one, easing, shake, and the per-frame view with its
// blend, fade, region number and flip.
#include "game/world/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/character/character.h"
#include "game/render/frame_tree.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixture.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr float kAngleUnit = 6.28318531f / 65536.0f;

class CameraTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    StartWorld();
    World& world = MakeWorld();
    ASSERT_TRUE(LoadParts(world));
    world.scene->viewCamera = new ViewCamera;
    world.scene->viewCamera->Init();
    world.camera = new Camera(&world);
    camera_ = world.camera;
    // A region of x 8 to 16, y 0 to 5 (centre 12, 2.5); dead zone 1.0 and edge margin 1.0: the lean
    // limit lies 3.0 from the centre.
    region_.x = 8 * U;
    region_.w = 8 * U;
    region_.h = 5 * U;
    camera_->deadZone = 65536.0f;
    camera_->edgeMargin = 65536.0f;
    followed_.w = 0;
    followed_.h = 0;
  }
  // The followed point (its box is empty, so its centre is its position) in the region.
  void Follow(int32_t cx, int32_t cy, Entity* region) {
    followed_.x = cx;
    followed_.y = cy;
    followed_.region = region;
  }

  Camera* camera_ = nullptr;
  Entity region_{1, nullptr};
  Entity followed_{0, nullptr};
};

TEST_F(CameraTest, InARegionTheViewLeansTowardTheSideTheEntityStandsOn) {
  // zoom 1: LX1 = 2.0, LX2 = -2.0, EY1 = 1.0, EY2 = 2.0, LY 0, EX 0; M 0.5, L 0, R 1.
  struct Case {
    int32_t cx;  // the centre's x; y 2.5 (fy 0.5)
    int32_t x;   // the camera's target x
  };
  const Case cases[] = {
      {12 * U, 12 * U},      // the middle: M
      {12 * U + U / 2, 12 * U},  // inside the dead zone
      {14 * U, 13 * U},      // 2.0 right: M x (1 + (2 - 1) / (3 - 1)) = 0.75
      {15 * U, 14 * U},      // at the limit: 1.0
      {15 * U + U / 2, 14 * U},  // beyond it: R
      {10 * U, 11 * U},      // 2.0 left: 0.25
      {8 * U, 10 * U},       // beyond the left limit: L
  };
  camera_->SetTarget(&followed_, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx / 65536.0);
    Follow(c.cx, 5 * U / 2, &region_);
    camera_->region = nullptr;  // every case is a region change: the camera jumps
    camera_->Update();
    EXPECT_EQ(camera_->region, &region_);
    EXPECT_EQ(camera_->x, c.x);
    EXPECT_EQ(camera_->y, 5 * U / 2);
    EXPECT_EQ(camera_->viewP, 0);
    EXPECT_EQ(camera_->viewQ, U + U / 2);  // EY1 + (EY2 - EY1) x 0.5
  }
  // The entity at the region's top: fy 1.
  Follow(12 * U, 5 * U, &region_);
  camera_->region = nullptr;
  camera_->Update();
  EXPECT_EQ(camera_->viewQ, 2 * U);
  // Zoom 2 doubles the lean and leaves the eye's height: beyond the right limit the view stands at
  // LX1 = 4.0, beyond the left at LX2 = -4.0; at the region's top and foot the eye is at EY2 = 2.0 and
  // EY1 = 1.0 above the view, as at zoom 1.
  camera_->zoom = 2.0f;
  const struct {
    int32_t cx, cy;
    int32_t x, q;
  } zoomed[] = {{15 * U + U / 2, 5 * U, 16 * U, 2 * U}, {8 * U, 0, 8 * U, U}, {12 * U, 5 * U / 2, 12 * U, U + U / 2}};
  for (const auto& z : zoomed) {
    SCOPED_TRACE(testing::Message() << z.cx / 65536.0 << " " << z.cy / 65536.0);
    Follow(z.cx, z.cy, &region_);
    camera_->region = nullptr;
    camera_->Update();
    EXPECT_EQ(camera_->x, z.x);
    EXPECT_EQ(camera_->viewQ, z.q);
    EXPECT_EQ(camera_->viewP, 0);
  }
}

TEST_F(CameraTest, WithoutARegionTheCameraStandsAtTheEntityAndWithinOneItEases) {
  Follow(3 * U, 2 * U, nullptr);
  camera_->SetTarget(&followed_, 0);
  camera_->region = &region_;
  camera_->Update();
  EXPECT_EQ(camera_->region, nullptr);
  EXPECT_EQ(camera_->x, 3 * U);  // the snap jumps
  EXPECT_EQ(camera_->y, 2 * U);
  EXPECT_EQ(camera_->viewQ, 98304);  // (EY1 + EY2) x M
  // In the region now: a change, so it jumps to (12, 2.5) and stays there at once.
  Follow(12 * U, 5 * U / 2, &region_);
  camera_->Update();
  EXPECT_EQ(camera_->x, 12 * U);
  // Within the region it eases by a sixteenth, truncated toward zero.
  Follow(14 * U, 5 * U / 2, &region_);
  camera_->Update();
  EXPECT_EQ(camera_->x, 12 * U + U / 16);
  camera_->Update();
  EXPECT_EQ(camera_->x, 12 * U + U / 16 + (U - U / 16) / 16);
  // Less than 16 raw units from the target either way: no move.
  for (int32_t offset : {15, -15}) {
    camera_->x = 13 * U + offset;
    camera_->Update();
    EXPECT_EQ(camera_->x, 13 * U + offset) << offset;
  }
}

TEST_F(CameraTest, ALimitAtTheDeadZoneDividesByNothing) {
  // A half-width of 2^25 + 1 raw units with a dead zone of 2^25: in single precision the span between
  // them is 0; an entity at the limit takes the right side's factor.
  region_.x = 0;
  region_.w = 2 * 33554433;
  camera_->deadZone = 33554432.0f;
  camera_->edgeMargin = 0.0f;
  Follow(2 * 33554433, U, &region_);
  camera_->SetTarget(&followed_, 0);
  camera_->Update();
  EXPECT_EQ(camera_->x, 33554433 + 2 * U);
  // A region without height leans nowhere vertically.
  region_.h = 0;
  region_.w = 8 * U;
  camera_->region = nullptr;
  camera_->Update();
  EXPECT_EQ(camera_->viewQ, U);
}

TEST_F(CameraTest, AShakeDecaysToNothingOverItsLength) {
  struct Case {
    int32_t ms, steps;
  };
  for (const Case& c : {Case{1000, 60}, Case{50, 3}, Case{16, 0}}) {
    camera_->StartShake(100, 10, 200, 20, c.ms);
    EXPECT_EQ(camera_->shakeLength, c.steps);
  }
  // 50 ms, push amplitude -200 (the offset is never negative), sway 100; Ks 0.01.
  camera_->StartShake(100, 10, -200, 20, 50);
  const int32_t push[] = {200, static_cast<int32_t>(-133.0f * std::sin(0.2f) + 133.0f), 0};
  const int32_t sway[] = {0, static_cast<int32_t>(66.0f * std::sin(0.1f)), 0};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    camera_->Update();
    EXPECT_EQ(camera_->pushOffset, push[step]);
    EXPECT_EQ(camera_->swayOffset, sway[step]);
    EXPECT_GE(camera_->pushOffset, 0);
  }
  EXPECT_EQ(camera_->pushAmplitude, 0);
  EXPECT_EQ(camera_->swayAmplitude, 0);
  // A shake under one step ends at once.
  camera_->StartShake(100, 10, 200, 20, 16);
  camera_->Update();
  EXPECT_EQ(camera_->pushAmplitude, 0);
  EXPECT_EQ(camera_->pushOffset, 0);
}

TEST_F(CameraTest, TheFrameViewStandsFifteenInFrontAndBlendsFromTheSavedView) {
  World& world = *world_;
  ViewCamera& view = *world.scene->viewCamera;
  Follow(12 * U, 5 * U / 2, &region_);
  camera_->SetTarget(&followed_, 0);
  camera_->Update();
  camera_->pushOffset = U;
  camera_->swayOffset = U / 2;
  world.renderSteps = 2;
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.fieldOfView, 9102 * kAngleUnit);
  EXPECT_FLOAT_EQ(view.nearPlane, 2.0f);
  EXPECT_FLOAT_EQ(view.farPlane, 56.0f);
  EXPECT_FLOAT_EQ(view.target.x, 12.0f);
  EXPECT_FLOAT_EQ(view.target.y, 3.0f);
  EXPECT_FLOAT_EQ(view.eye.x, 12.0f);
  EXPECT_FLOAT_EQ(view.eye.y, 4.0f);  // y + q (1.5)
  EXPECT_FLOAT_EQ(view.eye.z, -14.0f);
  EXPECT_EQ(camera_->fadeCounter, 2);
  EXPECT_EQ(camera_->fadeLength, 120);  // set at the level's first step

  // A blend of 4 steps from this view; the camera moved by 4.0 meanwhile.
  camera_->BeginBlend(4);
  camera_->x = 16 * U;
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.target.x, 12.0f);  // t = 0: the saved view
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.target.x, 14.0f);  // t = 0.5
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.target.x, 16.0f);  // the blend is over
  EXPECT_FALSE(camera_->IsBlending());
  // A blend of no steps does nothing.
  camera_->BeginBlend(0);
  camera_->x = 20 * U;
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.target.x, 20.0f);

  // Any other mode sets no view, even with the frames of mode 1 there, and fades in as mode 0 does.
  Frame* frame = NewFrame();
  camera_->frames[0] = camera_->frames[1] = frame;
  for (int32_t mode : {2, -1}) {
    SCOPED_TRACE(mode);
    camera_->followMode = mode;
    camera_->x = 30 * U;
    camera_->fadeCounter = 0;
    const ViewCamera before = view;
    camera_->UpdateView(renderer_);
    EXPECT_EQ(view.target.x, before.target.x);
    EXPECT_EQ(view.eye.x, before.eye.x);
    EXPECT_EQ(view.eye.z, before.eye.z);
    EXPECT_EQ(view.fieldOfView, before.fieldOfView);
    EXPECT_EQ(view.nearPlane, before.nearPlane);
    EXPECT_EQ(camera_->fadeCounter, 2);
  }
  camera_->frames[0] = camera_->frames[1] = nullptr;
  FreeFrame(frame);
}

TEST_F(CameraTest, RegionNumberFadeAndFlipFollowWhatTheCameraShows) {
  World& world = *world_;
  world.renderSteps = 50;
  auto* room_b = static_cast<SolidBlock*>(world.FindEntityByName("room_b"));
  camera_->region = room_b;
  camera_->regionSelection = 7;
  camera_->SetTarget(&followed_, 0);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(camera_->regionNumber, room_b->solidIndex);
  EXPECT_EQ(camera_->regionSelection, -1);
  camera_->regionSelection = 3;
  camera_->UpdateView(renderer_);
  EXPECT_EQ(camera_->regionSelection, 3);  // unchanged region, unchanged selection
  EXPECT_EQ(camera_->fadeCounter, 100);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(camera_->fadeCounter, 120);  // never above the length
  camera_->region = nullptr;
  camera_->UpdateView(renderer_);
  EXPECT_EQ(camera_->regionNumber, -1);

  // Follow mode 1 without a model sets no view and fades out; a later target leaves the fade as it is.
  const ViewCamera before = *world.scene->viewCamera;
  world.stepCount = 5;
  camera_->SetTarget(&followed_, 1);
  EXPECT_EQ(camera_->fadeLength, 120);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(world.scene->viewCamera->eye.x, before.eye.x);
  EXPECT_EQ(camera_->fadeCounter, 70);

  // The picture is flipped by the followed character's display switch.
  Character hero(3, &world);
  hero.typeCode = kCharacterTypeCode;
  hero.displaySwitch = 1;
  camera_->SetTarget(&hero, 0);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(renderer_->flipY, 1);
  camera_->SetTarget(&followed_, 0);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(renderer_->flipY, 0);
}

TEST_F(CameraTest, FollowModeOneLooksFromTheEyeFrameAtTheTargetFrameAndHidesAJump) {
  World& world = *world_;
  ViewCamera& view = *world.scene->viewCamera;
  Frame* eye = NewFrame();
  Frame* target = NewFrame();
  auto place = [](Frame* f, float x, float y, float z) {
    f->drawMatrix.m[3][0] = x;
    f->drawMatrix.m[3][1] = y;
    f->drawMatrix.m[3][2] = z;
  };
  place(eye, 1.0f, 2.0f, -5.0f);
  place(target, 1.0f, 2.0f, 0.0f);
  camera_->SetTarget(&followed_, 1);
  camera_->frames[0] = eye;
  camera_->frames[1] = target;
  world.renderSteps = 1;
  camera_->UpdateView(renderer_);
  EXPECT_FLOAT_EQ(view.eye.z, -5.0f);
  EXPECT_FLOAT_EQ(view.target.y, 2.0f);
  EXPECT_FLOAT_EQ(view.nearPlane, 1.0f);
  EXPECT_FLOAT_EQ(view.farPlane, 50.0f);
  EXPECT_FLOAT_EQ(view.fieldOfView, 13143 * kAngleUnit);  // the sample's display is widescreen
  EXPECT_EQ(world.skipDrawFrames, 0);
  // A look-at 2 away (4 squared, the threshold itself) is followed; 2.5 away the frame is not drawn.
  place(target, 3.0f, 2.0f, 0.0f);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(world.skipDrawFrames, 0);
  place(target, 5.5f, 2.0f, 0.0f);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(world.skipDrawFrames, 1);
  // Another mode forgets the look-at: coming back is no jump.
  world.skipDrawFrames = 0;
  camera_->followMode = 0;
  camera_->UpdateView(renderer_);
  camera_->followMode = 1;
  place(target, 20.0f, 2.0f, 0.0f);
  camera_->UpdateView(renderer_);
  EXPECT_EQ(world.skipDrawFrames, 0);
  FreeFrame(eye);
  FreeFrame(target);
}

}  // namespace
