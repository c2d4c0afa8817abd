/*
 * Drives a trap through rest, strike and hold animations with two counters. cycleCounter decides
 * when a strike starts, and holdCountdown freezes the model and enables the collision block once
 * the strike has played out. Update moves between the animations, and Interact acts on characters
 * only while the strike one is current. Start keeps currentAnimation and the model together, so
 * animation changes after loading go through it.
 */
#include "game/world/objects/strike_trap.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/world/collision_map.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kHalfWidth = 0x28F;  // 0.01
constexpr int32_t kSoundHold = 9;

}  // namespace

StrikeTrap::~StrikeTrap() {
  DropObjectLight(light);
  DropTextureSet(textureSet);
}

bool StrikeTrap::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  uint32_t mesh_id = 0, ms = 0;
  if (!record_reader::ReadWord(stream, &mesh_id) || !record_reader::ReadWord(stream, &ms)) return false;
  // The second mesh is optional, but its id word is in the record either way.
  if (static_cast<int32_t>(mesh_id) != -1) AddRenderObject(static_cast<int32_t>(mesh_id));
  phase = MillisecondsToSteps(static_cast<int32_t>(ms));
  // The light and the texture set are stored in members at once, so the destructor frees them even
  // if a later read fails.
  if (!ReadObjectLight(stream, *this, &light)) return false;
  if (!ReadObjectTextureSet(stream, &textureSet)) return false;
  w = kUnit;
  h = 2 * kUnit;
  if (model != nullptr) {
    restAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[0]);
    strikeAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[1]);
    holdAnimation = model->FindAnimation(guest_data::kStrikeTrapAnimationNames[2]);
    model->PlayAnimation(restAnimation, guest_data::kObjectBlendTime, true);
    model->AddParamPair(2, IntToFloatScaleA(y));
    model->AddParamPair(1, IntToFloatScaleA(WrappingAdd(y, 2 * kUnit)));
  }
  currentAnimation = restAnimation;
  if (CollisionMap* map = world != nullptr ? world->collisionMap : nullptr) {
    collisionBlock = map->AddBlock(x, y, WrappingAdd(y, 2 * kUnit), kObjectSegmentFlags);
    if (!CheckObjectSegment(stream, *this, collisionBlock)) return false;
  }
  return true;
}

int32_t StrikeTrap::CycleStart() const {
  const int32_t c = UnitsFromRegionLeft(*this);
  // The stagger takes one of seven evenly spaced places in the cycle. Three units from the edge
  // gives 6 % 7 = 6 and 6 * 108 / 7 = 92 steps; four units gives 8 % 7 = 1 and 15 steps. At seven
  // units the pattern starts over.
  return WrappingAdd(phase, static_cast<int32_t>(int64_t{WrappingMul(2, c) % 7} * kStrikeCycle / 7));
}

void StrikeTrap::ResolveLinks() {
  ResolveLink();
  holdCountdown = 0;
  cycleCounter = CycleStart();
  // The light is placed before it is added to the regions, one unit above the trap's base.
  if (light != nullptr && world != nullptr) {
    int32_t cx = 0, cy = 0;
    GetCenter(&cx, &cy);
    light->SetPosition({IntToFloatScaleA(cx), IntToFloatScaleA(WrappingAdd(y, kUnit)), guest_data::kObjectLightDepth});
    world->AddLightToRegions(light);
  }
}

void StrikeTrap::GetCenter(int32_t* cx, int32_t* cy) {
  *cx = x;
  *cy = WrappingAdd(y, h / 2);
}

// The box ignores w, so only characters practically at x meet the trap.
void StrikeTrap::GetBox(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
  *x0 = WrappingSub(x, kHalfWidth);
  *x1 = WrappingAdd(x, kHalfWidth);
  *y0 = y;
  *y1 = WrappingAdd(y, h);
}

void StrikeTrap::Start(int32_t animation) {
  currentAnimation = animation;
  if (model != nullptr) model->PlayAnimation(animation, guest_data::kObjectBlendTime, true);
}

void StrikeTrap::Update() {
  // On only while the player stands in the trap's region at its height; a level may hold no player.
  Character* player = world != nullptr ? world->player : nullptr;
  const uint8_t aligned = player != nullptr && player->region == region && IsAlignedWith(*player) ? 1 : 0;
  const uint8_t was_on = visible;
  SetOn(aligned);
  // Switching on restarts the cycle from the trap's staggered start, so the rhythm does not depend
  // on how long it was off. A start of 30 brings the first strike 78 steps later.
  if (was_on == 0 && visible == 1) {
    holdCountdown = 0;
    cycleCounter = CycleStart();
  }
  // The model stands still during the hold and advances again when the countdown is over.
  if (holdCountdown == 0 && model != nullptr) model->Advance(guest_data::kObjectFrameTime);
  // This is taken before any Start below, so it describes the animation that was playing on entry.
  const bool finished = model != nullptr && model->IsAnimationFinished(guest_data::kObjectFrameTime);
  // The counter also runs while the trap is off, but a strike then does not start. One already
  // under way still runs to its end.
  if (cycleCounter % kStrikeCycle == 0) {
    if (visible != 0) {
      holdCountdown = 0;
      Start(strikeAnimation);
    }
  } else if (currentAnimation == strikeAnimation) {
    if (finished) {
      Start(holdAnimation);
      // The block below sees 36 in this same step and 0 in the step that ends the countdown, so it
      // is closed for exactly 36 steps.
      holdCountdown = kStrikeHoldSteps;
      PlaySound(kSoundHold);
    }
    flags |= kEntityRenderChanged;
  } else if (currentAnimation == holdAnimation) {
    if (holdCountdown > 0) {
      --holdCountdown;
    } else {
      // The hold animation plays out after the block has opened, and only then does the trap rest.
      if (finished) Start(restAnimation);
      flags |= kEntityRenderChanged;
    }
  }
  cycleCounter = WrappingAdd(cycleCounter, 1);
  if (world != nullptr && world->collisionMap != nullptr)
    world->collisionMap->SetBlockEnabled(collisionBlock, holdCountdown > 0 ? 1 : 0);
  float parameter = guest_data::kTrapRestParameter;
  if (holdCountdown > 0) {
    // t counts up from 0 as the countdown falls from 36, so the curve starts with the hold. Past
    // one period the resting value returns.
    const int32_t t = kStrikeHoldSteps - holdCountdown;
    if (t < GetSinePeriod(0x30000)) parameter = EvaluateSineCurve(0x10000, 0x14000, 0x30000, t);
  }
  if (firstRenderObject != nullptr) firstRenderObject->colourScale = parameter;
  ApplyPendingFlags();
  // A trap in the middle of its cycle keeps updating when the camera moves away.
  if (currentAnimation == restAnimation) {
    flags |= kEntityNearCameraOnly;
  } else {
    flags &= ~kEntityNearCameraOnly;
  }
}

void StrikeTrap::Interact(Entity* initiator) {
  Character* character = AsCharacter(initiator);
  // A model without the strike animation never strikes.
  if (character == nullptr || strikeAnimation < 0 || currentAnimation != strikeAnimation) return;
  character->StruckByObject(this);
  // The struck textures stay on for later cycles; struck records this so that a saved state can
  // bring them back.
  UseTextureSet(model, textureSet);
  struck = 1;
}

void StrikeTrap::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  currentAnimation = static_cast<int32_t>(ReadU32(stream));
  cycleCounter = static_cast<int32_t>(ReadU32(stream));
  holdCountdown = static_cast<int32_t>(ReadU32(stream));
  struck = static_cast<uint8_t>(ReadU8(stream));
  // A state from before the strike takes the struck textures off again.
  UseTextureSet(model, struck == 1 ? textureSet : nullptr);
  // The position within the animation is not saved, so the restored animation is played anew while
  // the counters continue from their saved values.
  Start(currentAnimation);
}

// LoadState reads these four values in this order and width after the entity's state.
void StrikeTrap::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(currentAnimation));
  WriteU32(stream, static_cast<uint32_t>(cycleCounter));
  WriteU32(stream, static_cast<uint32_t>(holdCountdown));
  WriteU8(stream, struck);
}
