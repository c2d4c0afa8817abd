/*
 * Runs a gate in two phases divided by triggered. Before the summon, Update opens the block
 * according to the player's current action and calls SummonDouble once the player is left of the
 * gate. Afterwards the block follows touchingDouble, which Interact sets and Update clears, so the
 * interaction pass has to come before Update in a step. The summon also starts modelStep, from
 * which SyncRender fades the gate's own model while the effect is hidden.
 */
#include "game/world/objects/reflection_gate.h"

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/collision_map.h"
#include "game/world/objects/frame_effect.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kSoundSummon = 11;
constexpr int32_t kSummonAchievement = 3;
constexpr int32_t kGateFlash = 10;
constexpr int32_t kSummonFlash = 8;
constexpr int32_t kSummonEffect = 6;
constexpr int32_t kEffectDepth = -0x10000;

// Actions 24 and 67 pass at any time, 20 and 21 only once the gate has been switched off while on.
bool PassingAction(int32_t action, bool wider) {
  if (action == 24 || action == 67) return true;
  return wider && (action == 20 || action == 21);
}

}  // namespace

ReflectionGate::ReflectionGate(int32_t type_code, World* owner) : FrameEffectObject(type_code, owner) {
  flags = kEntityInteractionTarget | kEntityNearCameraOnly;
}

bool ReflectionGate::Read(MemoryStream& stream) {
  effectStyle = 0;
  elementCount = 512;
  effectFlag = 0;
  if (!FrameEffectObject::Read(stream)) return false;
  ArchiveManager* archives = GetArchiveManager();
  const int32_t model_id = archives != nullptr ? archives->FindFile(guest_data::kReflectionGateModelName) : -1;
  model = AddModelObject(model_id);
  // The cast fails for a missing model or one without animation. modelLength then stays -1, and
  // Update ends the vanishing on its first step.
  if (auto* animated = dynamic_cast<AnimatedModel*>(model)) {
    animated->renderFlags |= kDrawableTranslucent;
    animated->PlayAnimation(animated->FindAnimation(guest_data::kReflectionGateAnimationName),
                            guest_data::kObjectBlendTime, true);
    modelLength = SaturateToInt32(animated->GetCurrentAnimationLength() * guest_data::kAnimationStepsPerSecond);
  }
  if (CollisionMap* map = world != nullptr ? world->collisionMap : nullptr) {
    // The block is a vertical line at x, two units tall, and its handle is kept so that Update can
    // switch it.
    collisionBlock = map->AddBlock(x, y, WrappingAdd(y, 2 * kUnit), kObjectSegmentFlags);
    if (!CheckObjectSegment(stream, *this, collisionBlock)) return false;
  }
  // The box is set after the base read so that these sizes replace whatever the record gave.
  w = kUnit;
  h = 2 * kUnit;
  return true;
}

void ReflectionGate::SetOn(uint8_t on) {
  // The old visible value has to be tested before SetVisible changes it.
  if (visible != 0 && on == 0) switchedOffOnce = 1;
  SetVisible(on);
}

void ReflectionGate::Interact(Entity* initiator) {
  Character* character = AsCharacter(initiator);
  // Only a kind-6 character is noted, so the player's own touch cannot open the gate after the
  // summon.
  if (character != nullptr && character->IsKind6() != 0) touchingDouble = character;
}

void ReflectionGate::SummonDouble(Character* player) {
  Character* double_character = world->FindKind6Character();
  // Without a double the gate tries again next step.
  if (double_character == nullptr) return;
  double_character->CopyActionStateFrom(player);
  // Facing is turned and x mirrored after the copy, so that the copied state cannot undo them.
  // With the gate at 10 and the player at 8, the double stands at 2 * 10 - 8 = 12.
  double_character->facing = -double_character->facing;
  double_character->x = WrappingSub(WrappingMul(2, x), player->x);
  double_character->SetOn(1);
  player->health = 1;
  PlaySound(kSoundSummon);
  world->AwardAchievement(kSummonAchievement);
  const int32_t middle = WrappingAdd(y, kUnit);
  world->StartFlashLightAt(kSummonFlash, x, middle, kEffectDepth);
  world->StartEffectAt(kSummonEffect, -1, x, middle, kEffectDepth);
  // This is set last, so an early return for a missing double leaves the gate in its first phase.
  triggered = 1;
  modelStep = 0;
}

void ReflectionGate::Update() {
  // A level need not hold a player: then the gate stays shut and summons nobody.
  Character* player = world != nullptr ? world->player : nullptr;
  // A gate that is off is passable in either phase.
  uint8_t passable = 1;
  if (visible != 0) {
    if (triggered == 0) {
      passable = 0;
      if (player != nullptr) {
        const int32_t action = player->GetCurrentActionId();
        passable = PassingAction(action, switchedOffOnce != 0) ? 1 : 0;
        // Action 24 opens the gate only for the first three quarters of its animation: with a
        // length of 40 steps, step 30 still passes and step 31 does not.
        if (action == 24 && player->GetAnimationStep() > (3 * player->GetAnimationStepLength()) / 4) passable = 0;
      }
    } else {
      passable = touchingDouble != nullptr ? 1 : 0;
    }
  }
  if (world != nullptr && world->collisionMap != nullptr)
    world->collisionMap->SetBlockEnabled(collisionBlock, passable != 0 ? 0 : 1);
  // The block was already set above, so the summon affects it from the next step. The player test
  // also covers world, since the player was read from it.
  if (triggered == 0 && visible != 0 && player != nullptr) {
    if (player->x < x) SummonDouble(player);
    world->StartFlashLightAt(kGateFlash, x, WrappingAdd(y, kUnit), kEffectDepth);
  }
  // A summon in this same Update has set the step to 0, so it becomes 1 here at once.
  if (modelStep != -1) {
    ++modelStep;
    if (modelStep < modelLength) {
      if (model != nullptr) model->Advance(guest_data::kObjectFrameTime);
    } else {
      modelStep = -1;
    }
    flags |= kEntityRenderChanged;
  }
  ApplyPendingFlags();
  // The touch counts for one step only; without this the gate would stay open after the double
  // walks away.
  touchingDouble = nullptr;
}

void ReflectionGate::SyncRender(Renderer*) {
  SyncRenderObjects();
  const uint8_t drawn = visible != 0 && shown != 0 ? 1 : 0;
  if (firstRenderObject != nullptr) firstRenderObject->visible = drawn;
  if (effect != nullptr) effect->visible = drawn != 0 && triggered == 0 ? 1 : 0;
  if (model == nullptr) return;
  if (firstRenderObject != nullptr) model->SetLocation(firstRenderObject->position);
  model->visible = modelStep != -1 ? 1 : 0;
  // The opacity falls in a line: at step 10 of 40 it is 30 / 40 = 0.75. The length cannot be zero
  // here, because Update keeps a running step below it.
  if (model->visible != 0)
    model->targetOpacity = static_cast<float>(modelLength - modelStep) / static_cast<float>(modelLength);
}

void ReflectionGate::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  triggered = ReadU8(stream) != 0 ? 1 : 0;
  switchedOffOnce = ReadU8(stream) != 0 ? 1 : 0;
  // The fade is not saved: a restored gate shows no model animation, even one restored from before its
  // summon while the fade runs.
  modelStep = -1;
}

// LoadState reads these two bytes in the same order after the entity's state, so both must change
// together.
void ReflectionGate::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU8(stream, triggered);
  WriteU8(stream, switchedOffOnce);
}
