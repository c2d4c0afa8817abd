#include "game/world/objects/reflection_gate.h"

#include <gtest/gtest.h>

#include "game/render/model/animated_model.h"
#include "game/world/objects/frame_effect.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

constexpr int32_t kGateX = 3 * kUnit;

class ReflectionGateTest : public ObjectWorldTest {
 protected:
  ReflectionGate* MakeGate() {
    return Add<ReflectionGate>(kReflectionGateTypeCode,
                               level_files::DrawableRecordBytes(Box("gate", kGateX, kUnit), Id(object_files::kSlabModelName)));
  }
  bool Blocking() { return map().IsBlockEnabled(gate_->collisionBlock) != 0; }
  // The gate in room_a and the player to its right.
  void SetUpGate(bool with_double = true) {
    gate_ = MakeGate();
    player_ = AddCharacter(4, 4 * kUnit, kUnit, "player");
    world_->player = player_;
    if (with_double) double_ = AddCharacter(6, 10 * kUnit, kUnit, "double");
    Finish(room_a_);
  }
  ReflectionGate* gate_ = nullptr;
  Character* player_ = nullptr;
  Character* double_ = nullptr;
};

TEST_F(ReflectionGateTest, ReadGivesTheGateItsSmallerEffectItsModelAndItsBlock) {
  SetUpGate();
  ASSERT_NE(gate_, nullptr);
  EXPECT_EQ(gate_->flags & (kEntityInteractionTarget | kEntityNearCameraOnly),
            kEntityInteractionTarget | kEntityNearCameraOnly);
  ASSERT_NE(gate_->effect, nullptr);
  EXPECT_EQ(gate_->effect->elementCount, 512);
  EXPECT_EQ(gate_->effect->additive, 0);
  EXPECT_FLOAT_EQ(gate_->effect->setting, guest_data::kFrameEffectSettingGate);
  ASSERT_NE(gate_->model, nullptr);
  EXPECT_NE(gate_->model->renderFlags & kDrawableTranslucent, 0u);
  EXPECT_EQ(gate_->modelLength, 30);  // half a second of animation
  const CollisionSegment& block = map().blocks[gate_->collisionBlock];
  EXPECT_EQ(block.key, kGateX);
  EXPECT_EQ(block.high - block.low, 2 * kUnit);
  EXPECT_EQ(gate_->h, 2 * kUnit);
  // Off: open, and nothing is summoned.
  Step();
  EXPECT_FALSE(Blocking());
  EXPECT_EQ(gate_->triggered, 0);
  // Drawn, with its effect, only while it is on and shown.
  const struct {
    uint8_t on, shown, drawn;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}};
  for (const auto& c : cases) {
    gate_->visible = c.on;
    gate_->shown = c.shown;
    Draw();
    EXPECT_EQ(gate_->firstRenderObject->visible, c.drawn) << int{c.on} << int{c.shown};
    EXPECT_EQ(gate_->effect->visible, c.drawn) << int{c.on} << int{c.shown};
  }
}

TEST_F(ReflectionGateTest, BeforeTheSummonOnlyCertainPlayerActionsPass) {
  SetUpGate();
  gate_->SetOn(1);
  const struct {
    int action;
    bool switched_off_once;
    bool passes;
  } cases[] = {{24, false, true}, {67, false, true}, {20, false, false}, {21, false, false}, {5, false, false},
               {20, true, true},  {21, true, true},  {24, true, true},   {5, true, false}};
  for (const auto& c : cases) {
    SetAction(player_, c.action);
    gate_->switchedOffOnce = c.switched_off_once ? 1 : 0;
    Step();
    EXPECT_EQ(Blocking(), !c.passes) << c.action << " " << c.switched_off_once;
  }
  // Switching it off while on is what widens the list.
  gate_->switchedOffOnce = 0;
  gate_->SetOn(0);
  gate_->SetOn(1);
  EXPECT_EQ(gate_->switchedOffOnce, 1);
  // In action 24 the way is open for the first three quarters of its animation only.
  auto* model = world_->CreateModelObject(Id(object_files::kTrapModelName));
  player_->model = model;
  SetAction(player_, 24);
  model->PlayAnimation(model->FindAnimation(guest_data::kTrapDoorActiveAnimationName), 0.0f, true);
  model->Advance(0.5f);
  Step();
  EXPECT_FALSE(Blocking());
  model->Advance(0.4f);
  Step();
  EXPECT_TRUE(Blocking());
  player_->model = nullptr;
}

TEST_F(ReflectionGateTest, APlayerOnTheLeftSummonsTheDoubleAsAMirrorCopy) {
  SetUpGate();
  player_->x = 2 * kUnit + kUnit / 4;
  gate_->SetOn(1);
  Sounds();
  Step();
  EXPECT_EQ(gate_->triggered, 1);
  EXPECT_EQ(double_->x, 2 * kGateX - player_->x);
  EXPECT_EQ(double_->facing, -1);
  EXPECT_EQ(double_->visible, 1);
  EXPECT_EQ(player_->health, 1);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{11});
  EXPECT_NE(world_->achievementMask & (1u << 3), 0u);
  EXPECT_EQ(FlashTimer(8), 0);
  EXPECT_EQ(FlashTimer(10), 0);
  EXPECT_EQ(EffectTimer(6), 60);
  // From now on the way opens only in steps in which the double touches the gate.
  double_->x = 10 * kUnit;
  double_->flags = kEntityInteractionTarget;
  Step();
  EXPECT_TRUE(Blocking());
  double_->flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  Step();
  EXPECT_FALSE(Blocking());
  // The vanishing animation runs its 30 steps, fading, and is then hidden.
  Draw();
  EXPECT_EQ(gate_->model->visible, 1);
  EXPECT_FLOAT_EQ(gate_->model->targetOpacity, 27.0f / 30.0f);  // three steps since the summon
  EXPECT_EQ(gate_->effect->visible, 0);
  Step(26);
  Draw();
  EXPECT_EQ(gate_->modelStep, 29);
  EXPECT_EQ(gate_->model->visible, 1);
  Step();
  Draw();
  EXPECT_EQ(gate_->model->visible, 0);
  EXPECT_EQ(gate_->modelStep, -1);
}

TEST_F(ReflectionGateTest, WithoutADoubleTheGateNeverTriggers) {
  SetUpGate(false);
  player_->x = kUnit;
  gate_->SetOn(1);
  Step(5);
  EXPECT_EQ(gate_->triggered, 0);
  EXPECT_EQ(player_->health, 3);
  EXPECT_TRUE(Blocking());
  // Without a player at all it stays shut and reads nothing through it.
  world_->player = nullptr;
  Step();
  EXPECT_TRUE(Blocking());
}

TEST_F(ReflectionGateTest, ARestoredGateKeepsItsTriggerButShowsNoAnimation) {
  SetUpGate();
  gate_->SetOn(1);
  gate_->SetOn(0);
  gate_->SetOn(1);
  MemoryStream before(kStreamReadWrite, 0, nullptr);
  gate_->SaveState(before);  // on, switched off once, not yet summoned
  EXPECT_EQ(before.size(), 26 + 2);
  player_->x = kUnit;
  Step(3);  // summoned; the fade runs
  ASSERT_EQ(gate_->triggered, 1);
  ASSERT_EQ(gate_->modelStep, 3);
  MemoryStream after(kStreamReadWrite, 0, nullptr);
  gate_->SaveState(after);

  // Restored to before the summon while the fade runs: untriggered again, and no fade is shown or played on.
  before.Seek(0, kSeekSet);
  gate_->LoadState(before);
  EXPECT_EQ(gate_->triggered, 0);
  EXPECT_EQ(gate_->switchedOffOnce, 1);
  EXPECT_EQ(gate_->modelStep, -1);
  Draw();
  EXPECT_EQ(gate_->model->visible, 0);
  EXPECT_EQ(gate_->effect->visible, 1);
  player_->x = 4 * kUnit;
  Step();
  EXPECT_EQ(gate_->modelStep, -1);

  // Restored to after it: triggered, still without the fade, and the model not advanced.
  gate_->modelStep = 5;
  auto* animated = dynamic_cast<AnimatedModel*>(gate_->model);
  ASSERT_NE(animated, nullptr);
  const float pose = animated->GetAnimationTime();
  after.Seek(0, kSeekSet);
  gate_->LoadState(after);
  EXPECT_EQ(gate_->triggered, 1);
  EXPECT_EQ(gate_->switchedOffOnce, 1);
  Step();
  Draw();
  EXPECT_EQ(gate_->modelStep, -1);
  EXPECT_EQ(gate_->model->visible, 0);
  EXPECT_EQ(gate_->effect->visible, 0);
  EXPECT_FLOAT_EQ(animated->GetAnimationTime(), pose);
}

}  // namespace
}  // namespace object_test
