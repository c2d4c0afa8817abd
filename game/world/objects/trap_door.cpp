/*
 * Runs a cycle of four animations, rest, opening, open and closing, driven by whether a character
 * was over the door. Interact sets stoodOn and then touch-tests the initiator; the next Update
 * turns that mark into the on state, clears it and moves the cycle along. OnTouch decides
 * separately whether a touching character falls through.
 */
#include "game/world/objects/trap_door.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/world/objects/falling_block.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kHalf = 0x8000;
constexpr int32_t kStandReach = 0x9999;  // 0.6 either side of the middle
constexpr uint32_t kStandingActionFlag = 0x10;
constexpr int32_t kJumpAction = 34;
constexpr int32_t kSoundOpen = 7;

}  // namespace

TrapDoor::~TrapDoor() {
  DropObjectLight(light);
  DropTextureSet(textureSet);
}

bool TrapDoor::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  uint32_t mesh_id = 0;
  if (!record_reader::ReadWord(stream, &mesh_id)) return false;
  if (static_cast<int32_t>(mesh_id) != -1) AddRenderObject(static_cast<int32_t>(mesh_id));
  if (!ReadObjectLight(stream, *this, &light)) return false;
  if (!ReadObjectTextureSet(stream, &textureSet)) return false;
  w = kUnit;
  h = kHalf;
  if (model != nullptr) {
    // Rest, start and end share the strike trap's rest, strike and hold names.
    restAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[0]);
    startAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[1]);
    activeAnimation = model->FindAnimation(guest_data::kTrapDoorActiveAnimationName);
    endAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[2]);
    model->PlayAnimation(restAnimation, guest_data::kObjectBlendTime, true);
    model->AddParamPair(2, IntToFloatScaleA(WrappingSub(y, 0x251E)));
  }
  currentAnimation = restAnimation;
  return true;
}

void TrapDoor::ResolveLinks() {
  ResolveLink();
  if (light == nullptr || world == nullptr) return;
  int32_t cx = 0, cy = 0;
  GetCenter(&cx, &cy);
  // The light sits on the top edge of the box, which Read made half a unit high.
  light->SetPosition({IntToFloatScaleA(cx), IntToFloatScaleA(WrappingAdd(y, kHalf)), guest_data::kObjectLightDepth});
  world->AddLightToRegions(light);
}

// Update picks its stage by comparing currentAnimation, so the field and the model's animation
// have to change together.
void TrapDoor::Start(int32_t animation) {
  currentAnimation = animation;
  if (model != nullptr) model->PlayAnimation(animation, guest_data::kObjectBlendTime, true);
}

void TrapDoor::Interact(Entity* initiator) {
  if (Character* character = AsCharacter(initiator); character != nullptr && character->region == region) {
    int32_t cx = 0, cy = 0;
    character->GetCenter(&cx, &cy);
    // The character's box must meet the span 0.6 either side of the door's middle: for x = 0 that
    // is -6553 to 72089, a tenth of a unit past each edge. The sums are 64-bit so that they cannot
    // overflow near the ends of the int32 range.
    const int64_t middle = int64_t{x} + kHalf;
    const bool reaches = !(int64_t{character->x} + character->w < middle - kStandReach) &&
                         !(int64_t{character->x} > middle + kStandReach);
    // Height is tested only as the character's centre being above y, so one passing over the door
    // without touching it opens it too.
    if (y < cy && reaches) stoodOn = 1;
  }
  TouchIfOverlapping(this, initiator);
}

// A character is dropped through the door; a falling block at rest on it instead leaves the door
// with just the near-camera flag, without the interaction-target flag the constructor gave it.
void TrapDoor::OnTouch(Entity* other) {
  if (Character* character = AsCharacter(other)) {
    if ((character->GetActionFlags() & kStandingActionFlag) == 0 || character->OverlapsEntityBox(this) == 0) return;
    const bool jumping = character->IsInActions20To28Or66To68() != 0 || character->GetCurrentActionId() == kJumpAction;
    // A jump must also be at least 2 steps old, so one that has just begun does not end in a fall.
    if (jumping && !(character->GetActionStepCount() >= 2 && currentAnimation == startAnimation)) return;
    character->FallFromObject(this);
    UseTextureSet(model, textureSet);
    struck = 1;
    return;
  }
  // A falling block come to rest on it: nothing stands on it or touches it any more.
  if (other != nullptr && other->typeCode == kFallingBlockTypeCode && IsInSameColumnAs(*other) && IsAlignedWith(*other))
    flags = kEntityNearCameraOnly;
}

void TrapDoor::Update() {
  // The mark lasts for one update. Interact has to set it again before the next one, or the door
  // counts as left.
  SetOn(stoodOn);
  stoodOn = 0;
  if (model != nullptr) model->Advance(guest_data::kObjectFrameTime);
  // Taken after the advance and before any Start below, so it speaks of the animation that was
  // current on entry.
  const bool finished = model != nullptr && model->IsAnimationFinished(guest_data::kObjectFrameTime);
  if (currentAnimation == restAnimation) {
    if (visible != 0) {
      Start(startAnimation);
      PlaySound(kSoundOpen);
    }
  } else if (currentAnimation == startAnimation) {
    // An opening runs to its end even when the character has already left; closing starts only
    // from the open stage.
    if (finished) {
      activeCounter = 0;
      Start(activeAnimation);
    }
    flags |= kEntityRenderChanged;
  } else if (currentAnimation == activeAnimation) {
    ++activeCounter;
    if (visible == 0) {
      activeCounter = 0;
      Start(endAnimation);
    }
  } else if (currentAnimation == endAnimation) {
    if (finished) Start(restAnimation);
    flags |= kEntityRenderChanged;
  }
  float parameter = guest_data::kTrapRestParameter;
  // The curve drives the mesh colour for one period after the door is open. Beyond that, or with
  // the counter back at 0, the rest value holds.
  if (activeCounter > 0 && activeCounter < GetSinePeriod(0x30000))
    parameter = EvaluateSineCurve(0x10000, 0x15999, 0x30000, activeCounter);
  if (firstRenderObject != nullptr) firstRenderObject->colourScale = parameter;
  ApplyPendingFlags();
}

void TrapDoor::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  currentAnimation = static_cast<int32_t>(ReadU32(stream));
  struck = static_cast<uint8_t>(ReadU8(stream));
  // A state from before the fall takes the struck textures off again.
  UseTextureSet(model, struck != 0 ? textureSet : nullptr);
  // The state written here names the animation but not how far it had played.
  Start(currentAnimation);
}

void TrapDoor::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(currentAnimation));
  WriteU8(stream, struck);
}
