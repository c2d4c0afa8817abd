#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/collision_map.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

namespace {

bool InRange(int32_t id, int32_t first, int32_t last) {
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

// The push rates within one cell of the contact, in 16.16 per unit of overlap.
constexpr int32_t kEngagedPushRate = 0x1999;
constexpr int32_t kPushRate = 0x3332;

// The region's wall behind the character: its first block (the left wall) facing +1, its second (the
// right wall) facing -1. The wall test looks behind only while the character moves backwards, so this is
// the wall a character driven back in a duel meets; the other side's stays as it is.
void SetWallBehind(Entity* region, int32_t facing, uint8_t on) {
  if (region == nullptr || region->typeCode != 1) return;
  auto* solid = static_cast<SolidBlock*>(region);
  if (facing > 0) {
    solid->SetLeftWallEnabled(on);
  } else {
    solid->SetRightWallEnabled(on);
  }
}

}  // namespace

void Character::UpdateMotion() {
  const uint32_t f = actionFlags;
  const int32_t id = GetCurrentActionId();

  if ((f & kActionRootMotion) != 0) {
    const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
    if (current != nullptr && current->mainAnimation != -1 && model != nullptr) {
      velocityX = SaturateToInt32((static_cast<float>(facing) * model->motion.z) * guest_data::kFloatToFixedScale);
      velocityY = SaturateToInt32(model->motion.y * guest_data::kFloatToFixedScale);
    } else {
      velocityX = 0;
      velocityY = 0;
    }
  }
  if ((f & kActionUseVelocityX) != 0) velocityX = actionVelocityX;
  if ((f & kActionUseVelocityY) != 0) velocityY = actionVelocityY;

  contactPush = 0;
  const bool engaged_action = InRange(id, 115, 162);
  if (contact != nullptr && IsAlignedWith(*contact) && (f & kActionNoContactPush) == 0 && health > 0 &&
      contact->health > 0 && (engaged_action || (contact->sideIndex >= 0 && contact->kind != 6))) {
    // Away from the contact by a share of the overlap of the two bodies.
    int32_t left, right, bottom, top;
    GetBox(&left, &right, &bottom, &top);
    int32_t c_left, c_right, c_bottom, c_top;
    contact->GetBox(&c_left, &c_right, &c_bottom, &c_top);
    const int32_t away = WrappingMul(WrappingSub(x, contact->x), contact->facing) > 0 ? contact->facing : -contact->facing;
    const int32_t rate = engaged_action || objectTestResult != 0 ? kEngagedPushRate : kPushRate;
    int32_t overlap = 0;
    if (away == 1) {
      if (right > c_left && left < c_right) overlap = WrappingSub(c_right, left);
    } else if (away == -1) {
      if (left < c_right && right > c_left) overlap = WrappingSub(c_left, right);
    }
    contactPush = SaturateToInt32((static_cast<float>(overlap) * static_cast<float>(rate)) * guest_data::kFixedScale);
    velocityX = WrappingAdd(velocityX, contactPush);
    if (id == 37 && contactPush != 0) probeSide = 0;
  } else if ((f & kActionEdgeSlide) != 0 && world != nullptr && world->collisionMap != nullptr) {
    // Off the unfloored half of a cell, a quarter of the body's width per step.
    int32_t left, right, bottom, top;
    GetBox(&left, &right, &bottom, &top);
    int32_t centre_x = 0, centre_y = 0;
    const int32_t code = world->collisionMap->TestPoint(x, y, &centre_x, &centre_y, 3);
    const int32_t slide = code == kCellFloorLeft && x > centre_x ? 1 : code == kCellFloorRight && x < centre_x ? -1 : 0;
    if (slide == 1 && right > centre_x && left < centre_x) {
      velocityX = WrappingAdd(velocityX, WrappingSub(right, left) / 4);
    } else if (slide == -1 && left < centre_x && right > centre_x) {
      velocityX = WrappingAdd(velocityX, WrappingSub(left, right) / 4);
    }
  }
  if ((actionFlags & kActionBackwards) == 0 && WrappingMul(velocityX, facing) < 0) actionFlags |= kActionBackwards;

  x = WrappingAdd(x, velocityX);
  y = WrappingAdd(y, velocityY);
  UpdateModelAndBoxes();

  // In the engaged actions the region's wall behind exists only for the character's own wall test.
  const bool region_wall = engaged_action && id != 121 && health > 0 && region != nullptr;
  if (region_wall) SetWallBehind(region, facing, 1);
  objectTestResult = TestWallContact();
  if (region_wall) SetWallBehind(region, facing, 0);

  if ((f & kActionWallResponse) != 0) {
    if ((f & kActionForceObjectTest) != 0) objectTestResult = 1;
    RespondToWall();
  }
  supported = id == 38 || id == 57 || id == 67 ? 0 : TestSupport(static_cast<uint8_t>(f & kActionSnapSupport));
  if (velocityY <= 0 && (f & (kActionGroundResponseA | kActionGroundResponseB)) != 0) RespondToGround();
  if ((f & kActionCeilingResponse) != 0) BumpCeiling();
  UpdateModelTrail();
}
