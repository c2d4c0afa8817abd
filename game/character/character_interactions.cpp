// How level objects and the world act on a character: the objects it meets each step, being pushed,
// dropped, crushed, knocked down or defeated by an object, a new region, placement at a named entity and
// the restart at a checkpoint.
#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/level_object_calls.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

// Reach of a usable object, along the facing: from 1.0 behind to 1.2 ahead.
constexpr int32_t kReachBehind = -0x10000;
constexpr int32_t kReachAhead = 0x13332;
constexpr uint32_t kClimbFlag = 0x800000;

int32_t CentreX(Entity* e) {
  int32_t cx = 0, cy = 0;
  e->GetCenter(&cx, &cy);
  return cx;
}

int64_t Distance(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  return d < 0 ? -d : d;
}

}  // namespace

void Character::NoteObject(Entity* object) {
  if (object == nullptr) return;
  switch (object->typeCode) {
    case 24:
      exitObject = object;
      break;
    case 22:
    case 23: {
      useCandidate = object;
      const int64_t ahead = (static_cast<int64_t>(CentreX(object)) - x) * facing;
      if (ahead >= kReachBehind && ahead <= kReachAhead) reachObject = object;
      break;
    }
    case 18:
      if (OverlapsEntityBox(object) == 0) break;
      // A later one replaces the first only when strictly nearer.
      if (frameObject == nullptr || Distance(x, CentreX(object)) < Distance(x, CentreX(frameObject)))
        frameObject = object;
      break;
    case 31:
      // The gate counts while it is on.
      if (object->visible != 0) type31Object = object;
      break;
    case 17:
      type17Object = object;
      break;
    default:
      break;
  }
}

void Character::FollowFallingBlock(uint8_t /*mode*/) {
  // The block's floor is gone once it falls: the character goes down with it from its top, at its speed.
  if (IsInModeThree(frameObject) == 0) return;
  y = frameObject->y;
  velocityY = -FallingBlockDrop(frameObject);
}

uint8_t Character::MoveToObjectFrame() {
  if (IsInModeThree(frameObject) == 0) return 0;
  SetSpeedToCoverDistance(WrappingMul(WrappingSub(CentreX(frameObject), x), facing));
  actionFlags |= kActionUseVelocityX;
  return 1;
}

uint8_t Character::PushedByObject(Entity* object, int32_t offset, int32_t action) {
  if (object == nullptr) return 0;
  int32_t px = 0, py = 0;
  object->GetCenter(&px, &py);
  followAction = action;
  stepDistance = WrappingMul(WrappingSub(WrappingSub(px, x), WrappingMul(facing, offset)), facing);
  if (stepDistance == 0) {
    RequestAction(action);
  } else if (stepDistance > 0) {
    RequestAction(16);
  } else {
    const int32_t edge = facing == -1 ? bodyBoxRight : bodyBoxLeft;
    if (static_cast<int64_t>(WrappingSub(WrappingSub(px, edge), x)) * facing < 0) {
      followAction2 = action;
      RequestAction(18);
    } else {
      RequestAction(action);
    }
  }
  return 1;
}

void Character::FallFromObject(Entity* object) {
  if (object == nullptr || maxHealth <= 0) return;
  const int32_t id = GetCurrentActionId();
  if (!(id == 168 || id == 74 || id == 75 || health > 0)) return;
  health = 0;
  x = CentreX(object);
  y = object->y;
  StopMotion();
  RequestAction(165);
}

void Character::CrushedByObject(Entity* object) {
  if (object == nullptr || maxHealth <= 0) return;
  if (health > 0) {
    health = 0;
    StopMotion();
    x = CentreX(object);
    RequestAction(164);
  } else if (GetCurrentActionId() == 178 && (previousAction == 164 || previousAction == 179)) {
    RequestAction(179);
  }
}

void Character::KnockedByObject() {
  if (health >= 2) {
    RequestAction(167);
  } else if (health == 1) {
    Knockdown();
  }
  flags &= ~kEntityNearCameraOnly;
}

void Character::Knockdown() {
  health = 0;
  StopMotion();
  if (registry != nullptr && registry->GetPendingStateId() == 165) return;
  const int32_t id = GetCurrentActionId();
  RequestAction(id == 182 ? 184 : id == 183 ? 185 : 168);
}

void Character::DefeatByObject() {
  if (maxHealth <= 0) return;
  health = 0;
  RequestAction(169);
}

void Character::RegionChanged(Entity* new_region) {
  // A climbing character keeps to the new region of its own height; without both regions there is
  // nothing to compare.
  if ((actionFlags & kClimbFlag) != 0 && new_region != nullptr && region != nullptr &&
      Distance(new_region->y, region->y) < 0x10000) {
    region = new_region;
    return;
  }
  // The rest belongs to the region entered: the contact is looked for there.
  region = new_region;
  if (kind == 7 && entryPlaced == 0 && world != nullptr) {
    if (Entity* entry = world->FindEntityByName(guest_data::kKind7EntryName)) {
      x = entry->x;
      y = entry->y;
      facing = 1;
      RequestAction(190);
      StopMotion();
    }
  }
  entryPlaced = 1;
  if (contact != nullptr) {
    contact->contact = nullptr;
    contact = nullptr;
  }
  contact = world != nullptr ? world->FindOpposingType3Character(this) : nullptr;
  if (contact != nullptr) contact->contact = this;
}

void Character::OnRegionChanged(Entity* previous_region) {
  // The entity has taken the new region already; the climbing rule compares it with the one it left.
  Entity* entered = region;
  region = previous_region;
  RegionChanged(entered);
  region = entered;
}

void Character::PlaceAtEntity(const char* entity_name, int32_t new_facing) {
  Entity* e = world != nullptr && entity_name != nullptr ? world->FindEntityByName(entity_name) : nullptr;
  if (e == nullptr) return;
  x = e->x;
  y = e->y;
  facing = new_facing;
  RequestAction(0);
  const uint32_t climbing = actionFlags & kClimbFlag;
  actionFlags &= ~kClimbFlag;
  SetOn(1);
  actionFlags |= climbing;
}

void Character::RestartAtCheckpoint() {
  health = maxHealth;
  Entity* restart = world != nullptr ? world->checkpoint : nullptr;
  if (restart == nullptr) return;
  int32_t left = 0, right = 0, bottom = 0, top = 0;
  restart->GetBox(&left, &right, &bottom, &top);
  int32_t snap_x = 0;
  int32_t snap_y = bottom;
  SnapFixedToCell(&snap_x, &snap_y);
  x = static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2);
  y = snap_y;
  RequestAction(0);
}
