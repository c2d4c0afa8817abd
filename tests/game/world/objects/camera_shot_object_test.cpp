#include "game/world/objects/camera_shot_object.h"

#include <gtest/gtest.h>

#include "game/render/model/animated_model.h"
#include "game/world/camera.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

struct ShotRecord {
  bool model = true;
  uint32_t on_at_start = 0;
  std::string animation = "Pan";
  std::string target;
  int32_t focus_ms = -1, blend_in_ms = -1, blend_out_ms = -1;
};

class CameraShotTest : public ObjectWorldTest {
 protected:
  CameraShotObject* MakeShot(const ShotRecord& r) {
    Bytes record = level_files::DrawableRecordBytes(Box("shot", 2 * kUnit, 2 * kUnit), r.model ? Id(object_files::kShotModelName) : -1);
    object_files::PutWord(record, r.on_at_start);
    object_files::PutName(record, r.animation);
    object_files::PutName(record, r.target);
    for (int32_t v : {r.focus_ms, r.blend_in_ms, r.blend_out_ms}) object_files::PutSigned(record, v);
    return Add<CameraShotObject>(kCameraShotTypeCode, record);
  }
  Camera& camera() { return *world_->camera; }
  void SetUpPlayer() {
    world_->player = AddCharacter(4, kUnit, kUnit, "player");
  }
};

TEST_F(CameraShotTest, AShotOnAtStartTakesTheCameraBeforeTheFirstStepForItsDoublyConvertedTime) {
  SetUpPlayer();
  CameraShotObject* shot = MakeShot({true, 1, "Pan", "", 5000, 100, 200});
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->focusSteps, 300);
  EXPECT_EQ(shot->blendInSteps, 6);
  EXPECT_EQ(shot->blendOutSteps, 12);
  EXPECT_GE(shot->animation, 0);
  EXPECT_EQ(shot->visible, 1);
  Finish(room_a_);
  EXPECT_EQ(shot->visible, 1);
  EXPECT_EQ(camera().followed(), shot);
  EXPECT_EQ(camera().followMode, 1);  // through the model's frames
  // 5,000 ms became 300 steps, which the world's focus takes as milliseconds once more.
  EXPECT_EQ(world_->cameraFocusSteps, 18);
  // A finished animation with a focus time waits for the world's countdown.
  Step(60);
  EXPECT_TRUE(shot->model->IsAnimationFinished(guest_data::kObjectFrameTime));
  EXPECT_EQ(camera().followed(), shot);
  EXPECT_EQ(shot->visible, 1);
  world_->FocusCameraOnPlayer(0);  // the countdown's end
  Step();
  EXPECT_EQ(shot->visible, 0);
}

TEST_F(CameraShotTest, WithoutAFocusTimeTheShotEndsWithItsAnimationAndSwitchesOffInTheSameStep) {
  SetUpPlayer();
  CameraShotObject* shot = MakeShot({});
  Finish(room_a_);
  EXPECT_EQ(shot->visible, 0);
  shot->SetOn(1);
  EXPECT_EQ(camera().followed(), shot);
  EXPECT_EQ(world_->cameraFocusSteps, 0);
  int steps = 0;
  while (shot->visible != 0 && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_EQ(camera().followed(), world_->player);
  EXPECT_EQ(camera().followMode, 0);
  EXPECT_GT(steps, 20);  // the half-second animation ran
  EXPECT_LT(steps, 40);
  // On again: the animation plays again and the camera is taken again.
  shot->SetOn(1);
  EXPECT_EQ(camera().followed(), shot);
  EXPECT_FALSE(shot->model->IsAnimationFinished(guest_data::kObjectFrameTime));
}

TEST_F(CameraShotTest, AShotWithoutAModelKeepsTheCameraUntilSomethingElseMovesIt) {
  SetUpPlayer();
  CameraShotObject* shot = MakeShot({false, 0, "Pan", "", -1, -1, -1});
  Finish(room_a_);
  EXPECT_EQ(shot->animation, -1);
  shot->SetOn(1);
  EXPECT_EQ(camera().followMode, 0);  // framing its position
  Step(300);
  EXPECT_EQ(camera().followed(), shot);
  EXPECT_EQ(shot->visible, 1);
  // Switching it off does not give the camera back.
  shot->SetOn(0);
  EXPECT_EQ(camera().followed(), shot);
  shot->SetOn(1);
  camera().SetTarget(world_->player, 0);
  Step();
  EXPECT_EQ(shot->visible, 0);
}

TEST_F(CameraShotTest, AShotRidesOnItsTargetWhileItIsOn) {
  SetUpPlayer();
  CameraShotObject* rider = MakeShot({false, 0, "", "player", -1, -1, -1});
  CameraShotObject* lost = MakeShot({false, 0, "", "nobody", -1, -1, -1});
  Finish(room_a_);
  EXPECT_EQ(rider->target, world_->player);
  EXPECT_EQ(lost->target, nullptr);
  world_->player->x = 3 * kUnit;
  world_->player->z = -kUnit;
  rider->SetOn(1);
  Step();
  EXPECT_EQ(rider->x, 3 * kUnit);
  EXPECT_EQ(rider->y, kUnit);
  EXPECT_EQ(rider->z, -kUnit);
  EXPECT_EQ(rider->w, kUnit);  // the box keeps its size
  lost->SetOn(1);
  Step();
  EXPECT_EQ(lost->x, 2 * kUnit);
  // Off, it stays where it was.
  world_->player->x = 4 * kUnit;
  Step();
  EXPECT_EQ(rider->visible, 0);  // the camera went to the other shot
  EXPECT_EQ(rider->x, 3 * kUnit);
}

}  // namespace
}  // namespace object_test
