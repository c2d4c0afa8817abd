#include "game/character/actions/fall_actions.h"

#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kReachSound = 57;
constexpr int32_t kSettleSound = 0;
constexpr int32_t kFallSound = 40;
constexpr int32_t kLandingSound = 36;
constexpr int32_t kHardLandingWorldSound = 28;
// A fall this far (5.0) below its start becomes the long fall.
constexpr int64_t kLongFallHeight = 0x50000;
// Falling while the safe-fall countdown runs earns it.
constexpr int32_t kSafeFallAchievement = 5;
// The alert stand holds its flag 0x10000000 for this many steps.
constexpr int32_t kAlertSteps = 18;
// A drop against a frame without one to reach starts 0.38 off its cell.
constexpr int32_t kFrameOffset = 0x6147;
constexpr int32_t kFrameSettleMs = 250;

}  // namespace

void Action71::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kReachSound);
}

void Action72::Enter() {
  TurnAround();
  CharacterAction::Enter();
  character->PlaySound(kReachSound);
}

void Action72::Update() {
  CharacterAction::Update();
  if (stepCount > StepLength() / 3) character->actionFlags |= kActionWallResponse;
}

void Action73::Enter() {
  CharacterAction::Enter();
  character->PlaySound(kSettleSound);
}

void Action73::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // Once the blend into it has played out.
  const float blend_steps = blendTime * guest_data::kAnimationTimeToSteps;
  if (!(static_cast<float>(stepCount) < blend_steps)) c.actionFlags |= kActionSnapSupport | kActionGroundResponseA;
  if (stepCount >= kAlertSteps) c.actionFlags &= ~kActionForceObjectTest;
}

void Action74::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  if (c.effectSteps != 0 && c.world != nullptr) c.world->AwardAchievement(kSafeFallAchievement);
}

void Action74::Update() {
  CharacterAction::Update();
  Character& c = *character;
  if (c.IsCommandActive(12) != 0 && c.CheckLandingA() != 0) return;
  if (int64_t{c.fallStartY} - c.y >= kLongFallHeight) c.RequestAction(75);
}

void Action74::Exit() {
  CharacterAction::Exit();
  character->effectSteps = 0;
}

void Action75::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  // A fall sound still held from an earlier fall that nothing stopped is let go first, so its slot
  // returns to the pool.
  if (c.extraSound != nullptr) {
    c.StopSound(c.extraSound);
    --c.extraSound->keep_count;
    c.extraSound = nullptr;
  }
  if (c.IsKind4() != 0 || c.IsKind6() != 0) c.extraSound = c.PlaySound(kFallSound);
  if (c.extraSound != nullptr) ++c.extraSound->keep_count;
}

void Action75::Update() {
  CharacterAction::Update();
  Character& c = *character;
  if (c.extraSound != nullptr) FixedToVector4(c.extraSound->position, c.x, c.y);
}

void Action76::Exit() {
  if (PendingId() == 77 && IsDirectionActive(1)) ReplacePendingAction(character->IsCommandActive(10) != 0 ? 79 : 78);
  CharacterAction::Exit();
}

void Action80::Enter() {
  CharacterAction::Enter();
  character->StartEffectAtFeet();
  character->PlaySound(kLandingSound);
}

void Action81::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  c.StartEffectAtFeet();
  c.PlaySound(kLandingSound);
  if (c.world != nullptr) c.world->PlaySound(kHardLandingWorldSound);
}

bool FrameDrop::EnterWithoutFrame() {
  CharacterAction::Enter();
  character->BeginFall(0);
  return character->MoveToObjectFrame() == 0;
}

void FrameDrop::SettleOffCell(int32_t offset) {
  Character& c = *character;
  c.StartTimedMove(kFrameSettleMs);
  c.SnapToCell();
  c.x = WrappingAdd(c.x, WrappingMul(c.facing, offset));
}

void Action82::Enter() {
  if (!EnterWithoutFrame()) return;
  character->SetSpeedToCoverDistance(0);
  character->actionFlags |= kActionUseVelocityX;
}

void Action83::Enter() {
  if (EnterWithoutFrame()) SettleOffCell(-kFrameOffset);
}

void Action83::Exit() {
  CharacterAction::Exit();
  character->SetForwardSpeed(0);
}

void Action84::Enter() {
  if (!EnterWithoutFrame()) return;
  SettleOffCell(kFrameOffset);
  // Then one unit back over the rest of the drop.
  character->SetSpeedToCoverDistance(-0x10000);
  character->actionFlags |= kActionUseVelocityX;
}

void Action84::Exit() {
  CharacterAction::Exit();
  character->SetForwardSpeed(1);
}

void AddFallActions(ActionClassTable& table) {
  AddActionClasses<Action70, Action71, Action72, Action73, Action74, Action75, Action76, Action77, Action78,
                   Action79, Action80, Action81, Action82, Action83, Action84, Action85>(table);
}
