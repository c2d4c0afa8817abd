/*
 * Runs a platform through rest, shaking, warning, fall and landing, with Update as the state
 * machine that the other entry points feed. StartFalling and Activate only set a state and reset
 * its timer; Update then counts the steps and moves the block. Interact reacts to characters and
 * to blocks from above, and may start the fall at once. SyncRender derives the ground mesh's fade
 * and the light's strength from the distance fallen. Read must come before the rest, since it adds
 * the floor segment whose index the fall and the saved state use.
 */
#include "game/world/objects/falling_block.h"

#include <cstdlib>

#include "game/character/character.h"
#include "game/character/level_object_calls.h"
#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/world/collision_map.h"
#include "game/world/objects/object_support.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kEdge = 0x28F;            // 0.01
constexpr int32_t kNearReach = 0x18000;     // 1.5
constexpr int32_t kLowerEdge = 0x1999;      // 0.1
constexpr int32_t kEffectDepth = -0x10000;  // -1.0
// Taken from the speed each step, about 0.27. The limit of -12.0 is reached on step 46: 45 steps
// give 45 * 0x4444 = 786420, just short of 0xC0000 = 786432.
constexpr int32_t kGravity = 0x4444;
constexpr int32_t kTerminalSpeed = -0xC0000;  // -12.0

constexpr int32_t kSoundFall = 48;
constexpr int32_t kSoundLand = 33;
constexpr int32_t kShakeSounds[3] = {32, 31, 30};

}  // namespace

FallingBlock::FallingBlock(int32_t type_code, World* owner) : ModelEntity(type_code, owner) {
  // A hidden block begins with no interaction flags and so is no target; BeginFall gives it the
  // same flags as the other kinds.
  flags = type_code == kHiddenFallingBlockTypeCode ? 0 : kEntityInteractionTarget;
}

FallingBlock::~FallingBlock() { DropObjectLight(light); }

bool FallingBlock::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  // Snapping has to come first: the ground mesh, startY and the floor segment below are all placed
  // from the snapped position.
  SnapFixedToCell(&x, &y);
  uint32_t countdown_word = 0, ground_id = 0;
  if (!record_reader::ReadWord(stream, &countdown_word) || !record_reader::ReadWord(stream, &ground_id)) return false;
  countdown = static_cast<int32_t>(countdown_word);
  // A negative countdown means never, so it is kept out of the conversion to steps.
  if (countdown >= 0) countdown = MillisecondsToSteps(countdown);
  if (static_cast<int32_t>(ground_id) != -1) {
    groundMesh = AddRenderObject(static_cast<int32_t>(ground_id));
    if (groundMesh != nullptr) {
      groundMesh->renderFlags = (groundMesh->renderFlags & ~kDrawableDefaultFlags) | kDrawableTranslucent;
      groundMesh->colourScale = guest_data::kFallingBlockGroundParameter;
      startY = y;
      PlaceRenderObject(groundMesh, x, y);
    }
  }
  if (!ReadObjectLight(stream, *this, &light)) return false;
  // SyncRender overwrites the light's colours, so the originals are kept to scale from; scaling
  // the live values would compound at each call.
  if (light != nullptr)
    for (int i = 0; i < 4; ++i) baseColour[i] = light->colour[i];
  if (model != nullptr) {
    restAnimation = model->FindAnimation(guest_data::kFallingBlockAnimationNames[0]);
    shakeAnimation = model->FindAnimation(guest_data::kFallingBlockAnimationNames[1]);
    landedAnimation = model->FindAnimation(guest_data::kFallingBlockAnimationNames[2]);
  }
  PlayStateAnimation();
  w = kUnit;
  h = 0x4000;
  // Ordinary floors stop falling blocks; the floors of blocks count only for queries that ask for them.
  const uint32_t floor_flags = typeCode == kSwitchedFallingBlockTypeCode ? kSegmentEnabled : kObjectSegmentFlags;
  if (CollisionMap* map = world != nullptr ? world->collisionMap : nullptr) {
    // The floor reaches 0.01 past both sides: a block at x = 5.0 covers about 4.99 to 6.01.
    // Neighbouring blocks' floors therefore overlap and leave no gap to slip through.
    floorSegment = map->AddFloorSegment(y, WrappingSub(x, kEdge), WrappingAdd(x, kUnit + kEdge), floor_flags);
    if (!CheckObjectSegment(stream, *this, floorSegment)) return false;
  }
  return true;
}

void FallingBlock::ResolveLinks() {
  ResolveLink();
  CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
  // Looks one unit under the block. SyncRender compares this region with the current one to decide
  // whether the ground mesh and light show.
  groundRegion = map != nullptr ? map->FindSolidAt(x, WrappingSub(y, kUnit)) : nullptr;
  if (groundMesh != nullptr && light != nullptr) {
    float point[3];
    IntsToVector4ScaleA(point, WrappingAdd(x, w / 2), y);
    light->SetPosition({point[0], point[1] - guest_data::kFallingBlockLightDrop, guest_data::kObjectLightDepth});
    world->AddLightToRegions(light);
  }
}

void FallingBlock::SetFloorEnabled(uint8_t on) {
  if (world != nullptr && world->collisionMap != nullptr) world->collisionMap->SetFloorSegmentEnabled(floorSegment, on);
}

void FallingBlock::PlayStateAnimation() {
  if (model == nullptr) return;
  switch (state) {
    case kBlockAtRest:
    case kBlockFalling: model->PlayAnimation(restAnimation, guest_data::kObjectBlendTime, true); break;
    case kBlockShaking:
    case kBlockWarning: model->PlayAnimation(shakeAnimation, guest_data::kObjectBlendTime, true); break;
    case kBlockLanded: model->PlayAnimation(landedAnimation, guest_data::kObjectBlendTime, true); break;
    default: break;
  }
}

// Effect ids depend on the block's column in its region. For c = 3 the upper pair is 24 and 25 and
// the lower pair 35 and 36; a block one unit further right starts at 25, the id this one uses for
// its right edge.
void FallingBlock::StartEdgeEffects(int32_t duration, bool floor_only) {
  if (world == nullptr) return;
  const int32_t c = UnitsFromRegionLeft(*this);
  const int32_t right = WrappingAdd(x, w);
  const int32_t lower = WrappingSub(y, kLowerEdge);
  world->StartEffectAt(21 + c, duration, x, y, kEffectDepth);
  world->StartEffectAt(22 + c, duration, right, y, kEffectDepth);
  if (floor_only) return;
  world->StartEffectAt(32 + c, duration, x, lower, kEffectDepth);
  world->StartEffectAt(33 + c, duration, right, lower, kEffectDepth);
}

int32_t FallingBlock::CurrentDrop() const {
  // The speed is negative while Update subtracts the drop, so the scale has to carry the change of
  // sign.
  return SaturateToInt32(static_cast<float>(fallSpeed) * guest_data::kFallingBlockFallScale);
}

uint8_t IsInModeThree(const Entity* object) {
  // A null object or another kind of entity fails the cast and gives 0; classes derived from the
  // block pass it.
  const auto* block = dynamic_cast<const FallingBlock*>(object);
  return block != nullptr && block->IsFalling() ? 1 : 0;
}

int32_t FallingBlockDrop(const Entity* object) {
  const auto* block = dynamic_cast<const FallingBlock*>(object);
  return block != nullptr && block->IsFalling() ? block->CurrentDrop() : 0;
}

void FallingBlock::StartFalling() {
  // Calls during the warning are ignored, so a character that keeps standing on the block does not
  // restart the timer.
  if (state != kBlockAtRest && state != kBlockShaking) return;
  state = kBlockWarning;
  // A shake already under way does not count towards the warning, which runs its full time.
  stateTimer = 0;
  PlayStateAnimation();
  VibrateByCameraRegion(0x1000, 0x1000, 750, guest_data::kFallingBlockShakeVibrationScale);
  StartEdgeEffects(750, false);
}

void FallingBlock::Activate(intptr_t px, intptr_t, intptr_t near) {
  int32_t cx = 0, cy = 0;
  GetCenter(&cx, &cy);
  // The difference is taken in 64 bits so that it cannot overflow. With the centre at 4.5, a px of
  // 5.9 is 1.4 away and starts the fall; 6.0 is exactly 1.5 away and only shakes the block.
  if (near != 0 && std::llabs(int64_t{cx} - static_cast<int32_t>(px)) < kNearReach) {
    StartFalling();
    return;
  }
  // A block that is already shaking is left alone, so repeated bumps do not prolong the shake.
  if (state != kBlockAtRest) return;
  state = kBlockShaking;
  PlayStateAnimation();
  stateTimer = 0;
  VibrateByCameraRegion(0x1000, 0x1000, 166, guest_data::kFallingBlockShakeVibrationScale);
  StartEdgeEffects(166, false);
}

bool FallingBlock::Shake(float limit) {
  if (model != nullptr) model->Advance(guest_data::kObjectFrameTime);
  ++stateTimer;
  flags |= kEntityRenderChanged;
  // The timer counts steps and is scaled to the limit's unit before the comparison. The step that
  // runs out returns here and plays no sound.
  if (static_cast<float>(stateTimer) * guest_data::kFallingBlockStepTime > limit) return true;
  // One of three sounds, picked at random every 12 steps; the first comes on step 12, as the timer
  // was raised before this test.
  if (stateTimer % 12 == 0) PlaySound(kShakeSounds[GameRand() % 3]);
  return false;
}

void FallingBlock::BeginFall() {
  state = kBlockFalling;
  // The fall builds up from zero even when another block started it.
  fallSpeed = 0;
  // Falling, it meets what lies below it.
  flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  PlayStateAnimation();
  // Characters lose their footing here. The segment stays where Read put it and does not travel
  // with the block.
  SetFloorEnabled(0);
  PlaySound(kSoundFall);
}

void FallingBlock::Update() {
  // Counts only while the block is visible. A countdown of 2 goes 1, 0, -1 and starts the fall on
  // the third visible step; it then stays at -1, which means never.
  if (visible != 0 && countdown >= 0) {
    --countdown;
    if (countdown < 0) StartFalling();
  }
  switch (state) {
    case kBlockShaking:
      if (Shake(guest_data::kFallingBlockShakeTime)) {
        state = kBlockAtRest;
        PlayStateAnimation();
      }
      break;
    case kBlockWarning:
      // BeginFall only changes the state; the first movement comes with the next Update.
      if (Shake(guest_data::kFallingBlockWarningTime)) BeginFall();
      break;
    case kBlockFalling: {
      fallSpeed -= kGravity;
      if (fallSpeed < kTerminalSpeed) fallSpeed = kTerminalSpeed;
      const int32_t drop = CurrentDrop();
      const int32_t old_y = y;
      int32_t new_y = WrappingSub(y, drop);
      CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
      const bool landed =
          map != nullptr && map->FindFloorBetween(WrappingAdd(x, w / 2), WrappingAdd(old_y, kUnit), &new_y, 0) != 0;
      y = new_y;
      if (landed) {
        state = kBlockLanded;
        PlayStateAnimation();
        flags = kEntityInteractionTarget | kEntityInteractionInitiator;
        PlaySound(kSoundLand);
        VibrateByCameraRegion(0x4000, 0x4000, 50, guest_data::kFallingBlockLandVibrationScale);
        StartEdgeEffects(250, true);
      }
      // Has to follow the landing branch, whose plain assignment to flags would wipe this bit.
      flags |= kEntityRenderChanged;
      break;
    }
    case kBlockLanded:
      // Advancing stops at the end of the landing animation, so the block keeps its final pose.
      if (model != nullptr && !model->IsAnimationFinished(guest_data::kObjectFrameTime))
        model->Advance(guest_data::kObjectFrameTime);
      break;
    default: break;
  }
  // The ground mesh depends on the current region too, which can change while the block stands
  // still.
  if (groundMesh != nullptr) flags |= kEntityRenderChanged;
  ApplyPendingFlags();
}

void FallingBlock::Interact(Entity* initiator) {
  if (Character* character = AsCharacter(initiator)) {
    const bool standing = character->IsFlag1OrInActions86To106() != 0;
    if (standing && character->OverlapsEntityBox(this) != 0) StartFalling();
    // StartFalling leads to the warning state, so a character that has just set the block off is
    // not knocked down in the same call.
    if (state != kBlockFalling) return;
    if (character->y < y && character->CanBeKnockedDown() != 0) {
      character->KnockedByObject();
    } else if (!standing) {
      // A character it falls beside rides it down rather than being passed.
      int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      character->GetBox(&x0, &x1, &y0, &y1);
      const int32_t middle = static_cast<int32_t>((int64_t{y0} + y1) / 2);
      // The block drops to y0 only if it is in the lower half of the box. For a box from 2.0 to
      // 4.0, a block at 2.6 goes to 2.0, while one at 3.2 stays.
      if (y < middle && y > y0) y = y0;
    }
    return;
  }
  auto* other = initiator != nullptr && initiator->typeCode == kFallingBlockTypeCode
                    ? dynamic_cast<FallingBlock*>(initiator)
                    : nullptr;
  // Only a block that has not begun to fall can be taken along, by one of its column at the same
  // height or above.
  if (other == nullptr || state >= kBlockFalling || !IsInSameColumnAs(*other) || other->y < y) return;
  // The block above falls onto this one: both go on from a standstill.
  BeginFall();
  // With both speeds at zero and the same gravity, the two keep the same speed and their distance
  // until one lands.
  other->fallSpeed = 0;
}

void FallingBlock::SyncRender(Renderer*) {
  if (firstRenderObject != nullptr)
    PlaceRenderObject(firstRenderObject, x, WrappingAdd(y, state == kBlockLanded ? kLowerEdge : 0));
  if (groundMesh == nullptr) return;
  const float low = guest_data::kFallingBlockGroundLow;
  const float high = guest_data::kFallingBlockGroundHigh;
  if (world != nullptr && groundRegion == world->GetCurrentRegion()) {
    // v grows with the distance fallen and is held between low and high. The mesh's opacity is
    // high - v and the light's factor is v, so one fades as the other brightens; at high the
    // opacity is 0 and the mesh is hidden.
    float v = static_cast<float>(WrappingSub(startY, y)) * guest_data::kFallingBlockGroundScale;
    uint8_t shown_now = 1;
    if (v < low) {
      v = low;
    } else if (v >= high) {
      v = high;
      shown_now = 0;
    }
    groundMesh->visible = shown_now;
    groundMesh->targetOpacity = high - v;
    if (light != nullptr)
      for (int i = 0; i < 4; ++i) light->colour[i] = baseColour[i] * v;
  } else {
    groundMesh->visible = 0;
    if (light != nullptr)
      for (float& c : light->colour) c = low;
  }
}

void FallingBlock::LoadState(Stream& stream) {
  // The reads follow SaveState's writes one for one; a field added to one must go in the same
  // place in the other.
  Entity::LoadState(stream);
  state = static_cast<int32_t>(ReadU32(stream));
  stateTimer = static_cast<int32_t>(ReadU32(stream));
  fallSpeed = static_cast<int32_t>(ReadU32(stream));
  const uint8_t floor_on = static_cast<uint8_t>(ReadU8(stream));
  countdown = static_cast<int32_t>(ReadU32(stream));
  // The enabled bit is held by the collision map rather than the block, so it has to be put back
  // there.
  SetFloorEnabled(floor_on);
  PlayStateAnimation();
  // A landed block shows the end of its landing.
  if (state == kBlockLanded && model != nullptr)
    model->Advance(model->GetCurrentAnimationLength() - guest_data::kFallingBlockLandedEnd);
}

void FallingBlock::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(state));
  WriteU32(stream, static_cast<uint32_t>(stateTimer));
  WriteU32(stream, static_cast<uint32_t>(fallSpeed));
  const CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
  // Without a map a 0 is still written, which keeps the record's length the same.
  WriteU8(stream, map != nullptr ? map->IsFloorSegmentEnabled(floorSegment) : 0);
  WriteU32(stream, static_cast<uint32_t>(countdown));
}
