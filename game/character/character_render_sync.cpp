// What hangs on a character's model, kept in step with it: the model's placement each drawn frame with the
// named model, bound objects, the held object, the flash and the companion's fade; the trail each motion
// step; and the pooled effects and lights placed at the attachment, the kind frame and the body.
#include <cmath>
#include <cstdlib>

#include "game/character/attachment_points.h"
#include "game/character/character.h"
#include "game/character/level_object_calls.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh/texture_set.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/render/particles/particle_system.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kBodyLightDepth = -0x20000;
constexpr int32_t kEffectDepth = -0x10000;
constexpr int32_t kHeldTakeAction = 175;
// A held object of this type is let go unless the character carries it in the take action.
constexpr int32_t kHeldReleasedTypeCode = 22;

}  // namespace

// The model is placed first because the held object's height test further down reads the position
// set here. Each part checks its own pointers, so a character without a model can still let go of
// an object or show a flash.
void Character::SyncRenderObjects(Renderer* /*renderer*/) {
  if (model != nullptr) {
    model->position = {IntToFloatScaleA(drawX), IntToFloatScaleA(drawY), guest_data::kCharacterDepth};
    model->rotation = {guest_data::kRestValue, guest_data::kTurnAngle * static_cast<float>(-facing), guest_data::kRestValue};
    // The cached matrix no longer matches the new position and rotation, so it is marked for
    // rebuilding.
    model->matrixValid = 0;
  }
  // Placed again at its own place: its matrix follows at the next draw.
  if (namedModel != nullptr && namedModelAnimation != -1) namedModel->SetLocation(namedModel->GetLocation());
  if (model != nullptr) model->UpdateFrameBindings();

  if (heldObject != nullptr) {
    MoveHeldLight(heldObject);
    if (heldObject->typeCode == kHeldReleasedTypeCode) {
      const Drawable* held = heldObject->firstRenderObject;
      // Without a model or a render object there are no heights to compare, and the action alone
      // decides.
      const bool model_above = model != nullptr && held != nullptr && model->position.y > held->position.y;
      // The object stays held only in the take action and while the model is not above it; failing
      // either one lets it go. The pointer is cleared last because hiding the object still needs
      // it.
      if (model_above || GetCurrentActionId() != kHeldTakeAction) {
        if (model != nullptr) model->UnbindLastFrame();
        heldObject->SetShown(0);
        heldObject = nullptr;
      }
    }
  }

  if (handFrame != nullptr && extraRenderObject != nullptr) {
    // A flashFrame of -1 means no flash is running. The capacity test keeps the index inside
    // flashTextureSets even if the count is larger.
    if (flashFrame < 0 || flashFrame >= flashFrameCount || flashFrame >= kFlashFrameCapacity) {
      extraRenderObject->visible = 0;
      flashFrame = -1;
    } else {
      extraRenderObject->SetLocation({attachmentSegment[0], attachmentSegment[1], attachmentSegment[2]});
      // The angle is measured from the y axis using the segment's x and y differences: a segment
      // pointing straight up gives 0, one pointing along +x gives minus a quarter turn.
      extraRenderObject->rotation = {guest_data::kRestValue, guest_data::kRestValue,
                                     -std::atan2(attachmentSegment[3], attachmentSegment[4])};
      extraRenderObject->matrixValid = 0;
      extraRenderObject->SetDrawParam(reinterpret_cast<const TextureSubstitutionList*>(flashTextureSets[flashFrame]));
      // The flash frame advances even while the character is not shown, so a hidden character's
      // flash still runs out.
      extraRenderObject->visible = shown != 0 ? 1 : 0;
      flashFrame += 1;
      // With a count of 3, sets 0, 1 and 2 are used on three successive calls, the third sets -1,
      // and the fourth hides the object.
      if (flashFrame == flashFrameCount) flashFrame = -1;
    }
  }

  const Character* player = world != nullptr ? world->player : nullptr;
  if (kind == 14 && player != nullptr && model != nullptr) {
    // The sum of the horizontal and vertical distances, computed in 64 bits so that far apart
    // positions cannot overflow the subtraction.
    const int64_t d = std::llabs(static_cast<int64_t>(x) - player->x) + std::llabs(static_cast<int64_t>(y) - player->y);
    float f = static_cast<float>(d) * guest_data::kCompanionFadeScale;
    if (f > guest_data::kUnitValue) f = guest_data::kUnitValue;
    // A linear blend: kRestValue at the player's position, rising to kCompanionFadeFar once the
    // scaled distance reaches its cap, then multiplied by the gain.
    float t = std::fma(guest_data::kUnitValue - f, guest_data::kRestValue, guest_data::kCompanionFadeFar * f) *
              guest_data::kCompanionFadeGain;
    if (IsInActions115To162() != 0) t = t * guest_data::kCompanionFadeEngaged;
    const float o = model->targetOpacity;
    // Moves by a fixed fraction of the remaining gap on each call, so the opacity eases towards
    // its goal instead of jumping.
    model->targetOpacity = std::fma(t - o, guest_data::kCompanionFadeRate, o);
    if (attachment1 != nullptr) attachment1->targetOpacity = model->targetOpacity;
  }
}

void Character::SyncRender(Renderer* renderer) { SyncRenderObjects(renderer); }

void Character::UpdateModelTrail() {
  if (characterModel == nullptr) return;
  const int32_t steps = world != nullptr ? world->animationStepCount() : 0;
  // The model advances even when no trail is active; only pushing new points depends on the trail
  // and the hand frame.
  characterModel->Advance(static_cast<float>(steps) * guest_data::kStepToAnimationTime);
  if (characterModel->trailActive == 0 || handFrame == nullptr) return;
  const float rest = guest_data::kRestValue;
  const GfxVector3 base{rest, rest, rest};
  // The two points are the ends of a segment along the hand frame's negative z axis. Both are
  // transformed by the same matrix, so the trail's edge follows the hand.
  const GfxVector3 tip{rest, rest, -IntToFloatScaleA(kAttachmentSegmentLength)};
  GfxVector3 a{};
  GfxVector3 b{};
  GfxUtil_Vec3TransformCoord(&a, &base, &handFrame->boundsMatrix);
  GfxUtil_Vec3TransformCoord(&b, &tip, &handFrame->boundsMatrix);
  characterModel->PushTrailPoints(a, b);
}

void Character::UpdateBodyEffects() {
  if (world == nullptr || visible == 0 || health <= 0 || GetCurrentActionId() == 190) return;
  int32_t cx = 0, cy = 0;
  GetCentre(&cx, &cy);
  world->StopEffectAt(4, cx, cy, kBodyLightDepth);
  // This one takes x from the centre but the character's own y, while the call before it uses the
  // centre for both.
  world->StartEffectAt(5, -1, cx, y, kEffectDepth);
}

void Character::UpdateAttachmentEffects() {
  if (attachment1 == nullptr) return;
  const float length = IntToFloatScaleA(kAttachmentSegmentLength);
  const float rest = guest_data::kRestValue;
  const GfxVector3 a = TransformPoint({rest, rest, guest_data::kSegmentZFactor * length}, attachment1->world);
  const GfxVector3 b = TransformPoint({rest, length, rest}, attachment1->world);
  // Stored as a start point and a difference, not as two points: SyncRenderObjects places the
  // flash at the first three values and takes its angle from the next two.
  const float segment[6] = {a.x, a.y, a.z, b.x - a.x, b.y - a.y, b.z - a.z};
  for (int i = 0; i < 6; ++i) attachmentSegment[i] = segment[i];
  // Starts the flash from its first set, even if one is still running. This and the segment are
  // set before the world check, so they do not depend on a world.
  flashFrame = 0;
  if (world == nullptr) return;
  const FixedPoint3 p = ToFixedPoint(a);
  world->StartEffectAt(2, -1, p.x, p.y, p.z);
  world->StopEffectAt(0, p.x, p.y, p.z);
}

void Character::UpdateAttachmentEffectsB(uint8_t with_light) {
  // Only the characters with a kind frame run it.
  if (kindFrame == nullptr || world == nullptr) return;
  const float rest = guest_data::kRestValue;
  const GfxMatrix& frame = kindFrame->drawMatrix;
  const GfxVector3 a = TransformPoint({rest, rest, guest_data::kKindFramePointZ}, frame);
  const FixedPoint3 p = ToFixedPoint(a);
  if (EffectSlot* e = world->StartEffectAt(4, -1, p.x, p.y, p.z); e != nullptr && e->system != nullptr)
    e->system->SetAxisX({a.x - frame.m[3][0], a.y - frame.m[3][1], a.z - frame.m[3][2]});
  if (with_light != 0) world->StopEffectAt(1, p.x, p.y, p.z);
}

void Character::UpdateAttachmentEffectsC() {
  if (attachment1 == nullptr || world == nullptr) return;
  const FixedPoint3 t = AttachmentTip(*attachment1);
  world->StopEffectAt(7, t.x, t.y, t.z);
}

void Character::StartBeamEffect() {
  if (attachment1 == nullptr || world == nullptr) return;
  const FixedPoint3 t = AttachmentTip(*attachment1);
  int32_t left = 0, right = 0, bottom = 0, top = 0;
  if (region != nullptr) region->GetBox(&left, &right, &bottom, &top);
  const int32_t w = facing == 1 ? WrappingSub(right, t.x) : WrappingSub(t.x, left);
  // The beam reaches one unit past the region's edge ahead. With facing 1, the tip at 0x20000 and
  // the right edge at 0x50000, w is 0x30000 and length 0x40000. The effect is centred at 0x40000
  // with a half extent of 0x20000, so it spans 0x20000 to 0x60000.
  const int32_t length = WrappingAdd(w, 0x10000);
  EffectSlot* e = world->StartEffectAt(17, -1, WrappingAdd(t.x, WrappingMul(facing, length) / 2), t.y, t.z);
  if (e != nullptr && e->system != nullptr) {
    const float rest = guest_data::kRestValue;
    e->system->SetVelocity({guest_data::kBeamVelocity * static_cast<float>(facing), rest, rest});
    // The emitter's extent is a distance in the model's units, as a record's is.
    e->system->extents[0] = IntToFloatScaleA(length / 2);
    // Unlike the extent, this uses the raw fixed-point length, so kBeamScale has to be in
    // proportion to that.
    e->system->emissionScale = guest_data::kBeamScale * static_cast<float>(length);
  }
  world->StopEffectAt(6, t.x, t.y, t.z);
}

void Character::StartImpactEffect() {
  if (model == nullptr || world == nullptr) return;
  const float* point = guest_data::kImpactPoint;
  // The point is given in the model's own space, so the effect moves and turns with the model.
  const FixedPoint3 p = ToFixedPoint(TransformPoint({point[0], point[1], point[2]}, model->world));
  world->StartEffectAt(17, -1, p.x, p.y, p.z);
}

void Character::StartEffectAhead() {
  // Uses the plain reference offset, without the held strike position or the kind 10 shift that
  // GetReferenceX applies.
  if (world != nullptr) world->StartEffectAt(0, -1, WrappingAdd(x, referenceOffsetX), y, kEffectDepth);
}
