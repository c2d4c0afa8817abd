/*
 * Places the character's model in the world and turns its measured bounds into a body box and a
 * feet box. UpdateModelAndBoxes clips both boxes to map cells as actionFlags ask and stores them
 * as 16.16 offsets from the position. The queries add the current x and y back, so the boxes
 * follow the character between updates while their shape stays that of the last update. The body
 * box answers GetBox and GetCenter, the feet box the overlap test.
 */
#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

namespace {

// The foot band: from 0.05 below the floor, 0.15 high.
constexpr int32_t kBandBelowFloor = -3276;
constexpr int32_t kBandHeight = 0x2666;
// A clipped body edge may reach 0.01 past the cell boundary; a clipped feet edge stops one 16.16 unit
// inside it.
constexpr int32_t kBodyClipMargin = 655;
constexpr int32_t kFeetClipMargin = 1;

// One unsigned comparison covers both ends: an id below first wraps to a huge number and fails.
bool InRange(int32_t id, int32_t first, int32_t last) {
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

struct Box {
  int32_t left, bottom, right, top;
};

// The box of a bounds array (maximum x, y, z, then minimum x, y, z) in 16.16.
Box BoxOf(const float (&bounds)[6]) {
  Box box{};
  const float minimum[2] = {bounds[3], bounds[4]};
  const float maximum[2] = {bounds[0], bounds[1]};
  VectorToIntsScaleC(minimum, &box.left, &box.bottom);
  VectorToIntsScaleC(maximum, &box.right, &box.top);
  return box;
}

// Keeps the box within the cell of its front edge (front) or of its back edge, the margin past
// (negative: inside) the boundary.
void ClipToCell(Box* box, bool left_edge_rule, bool right_edge_rule, int32_t margin) {
  // With right at 2.4 and a margin of 0.01 the limit is 1.99, so a left edge at 1.7 moves up to
  // it. When both rules are set, only this one applies.
  if (left_edge_rule) {
    const int32_t limit = WrappingSub(WholeToFixed(FloorToWholeLow(box->right)), margin);
    if (box->left < limit) box->left = limit;
  } else if (right_edge_rule) {
    const int32_t limit = WrappingAdd(WholeToFixed(CeilToWholeHigh(box->left)), margin);
    if (box->right > limit) box->right = limit;
  }
}

}  // namespace

void Character::UpdateModelAndBoxes() {
  if (model == nullptr) return;
  int32_t cell_x = 0, cell_y = 0;
  FixedToCell(x, y, &cell_x, &cell_y);
  // During actions 86 to 106 the floor is that of the grab cell's row, not of the row the position
  // lies in.
  if (InRange(GetCurrentActionId(), 86, 106)) cell_y = grabCellY;
  int32_t floor_x = 0, floor_y = 0;
  CellToFixed(cell_x, cell_y, &floor_x, &floor_y);

  // For a floor at 3.0 the band runs from about 2.95 to 3.10. It is set before UpdateFrameBounds,
  // after which bandBounds is read.
  model->bandLow = IntToFloatScaleA(floor_y) + IntToFloatScaleA(kBandBelowFloor);
  model->bandHeight = IntToFloatScaleA(kBandHeight);

  // Scale, then the turn to the facing, then the position.
  GfxMatrix matrix;
  GfxUtil_MatrixIdentity(&matrix);
  float at[3];
  IntsToVector4ScaleA(at, x, y);
  GfxMatrix step;
  GfxUtil_MatrixTranslation(&step, at[0], at[1], guest_data::kRestValue);
  // The new step is the left factor, so what is multiplied in first, the translation, acts on the
  // model last.
  GfxUtil_MatrixMultiply(&matrix, &step, &matrix);
  GfxUtil_MatrixRotationYawPitchRoll(&step, guest_data::kTurnAngle * static_cast<float>(-facing), guest_data::kRestValue,
                                     guest_data::kRestValue);
  GfxUtil_MatrixMultiply(&matrix, &step, &matrix);
  const float s = kind == 10 ? guest_data::kModelScaleKind10 : guest_data::kModelScale;
  GfxUtil_MatrixScaling(&step, s, s, s);
  GfxUtil_MatrixMultiply(&matrix, &step, &matrix);
  model->UpdateFrameBounds(&matrix, handFrame);

  const bool front = facing == 1;
  const bool back = facing == -1;
  Box body = BoxOf(model->bounds);
  const bool a = (actionFlags & kActionBodyClipFront) != 0;
  const bool b = (actionFlags & kActionBodyClipBack) != 0;
  // Facing turns front and back into right and left: with facing 1 the front flag moves the left
  // edge, with facing -1 the right one.
  ClipToCell(&body, (a && front) || (b && back), (a && back) || (b && front), kBodyClipMargin);
  bodyBoxLeft = WrappingSub(body.left, x);
  bodyBoxBottom = WrappingSub(body.bottom, y);
  bodyBoxRight = WrappingSub(body.right, x);
  bodyBoxTop = WrappingSub(body.top, y);

  // On this return the feet box and referenceOffsetX keep their values from an earlier update.
  if ((actionFlags & kActionKeepFeetBox) != 0 || model->bandBoundsValid == 0) return;
  Box feet = BoxOf(model->bandBounds);
  // Taken before the clipping, so the offset is the middle of the feet as measured.
  referenceOffsetX = WrappingSub(WrappingAdd(feet.left, feet.right) / 2, x);
  const bool c = (actionFlags & kActionFeetClipFront) != 0;
  const bool d = (actionFlags & kActionFeetClipBack) != 0;
  ClipToCell(&feet, (c && front) || (d && back), (c && back) || (d && front), -kFeetClipMargin);
  if (feet.bottom < floor_y) {
    feet.bottom = floor_y;
    // Feet measured wholly below the floor still get a box one 16.16 unit high, not an inverted
    // one.
    if (feet.top < WrappingAdd(floor_y, 1)) feet.top = WrappingAdd(floor_y, 1);
  }
  feetBoxLeft = WrappingSub(feet.left, x);
  feetBoxBottom = WrappingSub(feet.bottom, y);
  feetBoxRight = WrappingSub(feet.right, x);
  feetBoxTop = WrappingSub(feet.top, y);
}

// The order is left, right, bottom, top, unlike the Box struct's.
void Character::GetBox(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) {
  *left = WrappingAdd(x, bodyBoxLeft);
  *right = WrappingAdd(x, bodyBoxRight);
  *bottom = WrappingAdd(y, bodyBoxBottom);
  *top = WrappingAdd(y, bodyBoxTop);
}

void Character::GetCenter(int32_t* cx, int32_t* cy) {
  *cx = WrappingAdd(x, WrappingAdd(bodyBoxLeft, bodyBoxRight) / 2);
  *cy = WrappingAdd(y, WrappingAdd(bodyBoxBottom, bodyBoxTop) / 2);
}

uint8_t Character::OverlapsEntityBox(Entity* entity) {
  if (entity == nullptr) return 0;
  int32_t l, r, b, t;
  entity->GetBox(&l, &r, &b, &t);
  const int32_t fl = WrappingAdd(x, feetBoxLeft);
  const int32_t fr = WrappingAdd(x, feetBoxRight);
  const int32_t fb = WrappingAdd(y, feetBoxBottom);
  const int32_t ft = WrappingAdd(y, feetBoxTop);
  // Only strict separation counts as apart, so boxes that share just an edge overlap.
  if (fb > t || b > ft || fr < l || r < fl) return 0;
  return 1;
}

uint8_t Character::IsPositionInEntityBox(Entity* entity) {
  if (entity == nullptr) return 0;
  int32_t l, r, b, t;
  entity->GetBox(&l, &r, &b, &t);
  if (y > t || b > y || x < l || r < x) return 0;
  return 1;
}
