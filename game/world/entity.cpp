/*
 * Loads the common part of a level object's record and keeps its region, link and attached
 * drawables in step with its box. Read fills the box and the link name, and ResolveLinks then
 * looks that name up, so the target has to be findable in the world by that time. The box's centre
 * selects the region, and the region's number and the box's distance from the camera's region are
 * what the drawables receive. Bits in flags carry requests for later work, such as the region
 * check in ApplyPendingFlags. Helpers that need the world or the camera test for null and then do
 * nothing or return a neutral value.
 */
#include "game/world/entity.h"

#include <cmath>
#include <cstring>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/drawable.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

namespace {

// Positions of the record: file units through the fixed-to-float and float-to-fixed scales.
int32_t RecordPosition(int32_t v) { return FloatToIntScaleC(FixedToFloat(v)); }
// Extents take one more scale than positions, so the two kinds of word are not interchangeable.
int32_t RecordExtent(int32_t v) { return FloatToIntScaleC(FixedToFloat(v) * guest_data::kEntitySizeScale); }

// The caller owns the copy and frees it with delete[]. A length of 0 gives an empty string, not
// null.
char* CopyName(const uint8_t* bytes, int n) {
  char* text = new char[static_cast<size_t>(n) + 1];
  if (n > 0) std::memcpy(text, bytes, static_cast<size_t>(n));
  text[n] = '\0';
  return text;
}

// A motor speed scaled by the region's factor, truncated toward zero and never below 0.
uint32_t ScaledSpeed(uint32_t speed, float scale) {
  // A negative or NaN product fails the comparison and gives 0. Saturating first keeps a huge
  // product within what the cast can hold.
  const float product = static_cast<float>(speed) * scale;
  return product > 0.0f ? static_cast<uint32_t>(SaturateToInt32(product)) : 0;
}

}  // namespace

Entity::Entity(int32_t type_code, World* owner) : EntityRoot(nullptr), typeCode(type_code), world(owner) {}

// The drawables, the region, the linked entity and the world are only pointed at, so they outlive
// this object.
Entity::~Entity() {
  delete[] name;
  delete[] linkName;
}

// The destructor is virtual, so derived parts are destroyed on both paths. Without bit 0 the
// storage stays allocated, and releasing it is up to the caller.
void Entity::Destroy(uint32_t destroy_flags) {
  if ((destroy_flags & 1) != 0) {
    delete this;
  } else {
    this->~Entity();
  }
}

bool Entity::Read(MemoryStream& stream) {
  const int at = stream.Tell();
  const uint8_t* length = stream.ReadInPlace(1);
  // Read as a signed byte, a length of 128 or more is negative. Here that is a fault, unlike the
  // link length further down.
  if (length == nullptr || static_cast<int8_t>(*length) < 0) {
    QuitOnDataFault(stream.source_name(), "object record at offset %d has %s", at,
                    length == nullptr ? "no name" : "a name length of 128 or more");
    return false;
  }
  const int n = *length;
  // For an empty name the length byte's own address stands in as a non-null pointer. CopyName
  // copies nothing from it.
  const uint8_t* text = n > 0 ? stream.ReadInPlace(n) : length;
  if (text == nullptr) {
    QuitOnDataFault(stream.source_name(), "the name of the object record at offset %d runs past the end", at);
    return false;
  }
  // Freeing the old name lets a record be read into the same object again. The new one is set
  // before the box is read because the later fault messages print it.
  delete[] name;
  name = CopyName(text, n);

  const uint8_t* box = stream.ReadInPlace(24);
  if (box == nullptr) {
    QuitOnDataFault(stream.source_name(), "object \"%s\" at offset %d ends inside its box", name, at);
    return false;
  }
  // The file's order is x, z, y for the position, then w, h, d for the extents. Copying the bytes
  // out avoids relying on the stream's alignment.
  int32_t words[6];
  std::memcpy(words, box, sizeof words);  // little-endian, as the host
  x = RecordPosition(words[0]);
  z = RecordPosition(words[1]);
  y = RecordPosition(words[2]);
  w = RecordExtent(words[3]);
  h = RecordExtent(words[4]);
  d = RecordExtent(words[5]);

  // A link length of 0, or of 128 and above, means no link.
  const uint8_t* link = stream.ReadInPlace(1);
  if (link == nullptr) {
    QuitOnDataFault(stream.source_name(), "object \"%s\" at offset %d ends before its link", name, at);
    return false;
  }
  // A byte of 200 becomes -56 here, so it counts as no link and no text is consumed after it.
  const int m = static_cast<int8_t>(*link);
  if (m > 0) {
    const uint8_t* link_text = stream.ReadInPlace(m);
    if (link_text == nullptr) {
      QuitOnDataFault(stream.source_name(), "the link name of object \"%s\" runs past the end", name);
      return false;
    }
    delete[] linkName;
    linkName = CopyName(link_text, m);
  }
  return true;
}

void Entity::ResolveLinks() { ResolveLink(); }
void Entity::SetOn(uint8_t on) { SetVisible(on); }
uint8_t Entity::IsEngaged(uint8_t value) { return VisibleDiffers(value); }

// Only the first drawable follows this switch; the others attached keep their own visible byte.
void Entity::SetShown(uint8_t v) {
  shown = v;
  if (firstRenderObject != nullptr) firstRenderObject->visible = v;
}

void Entity::SetFade(float factor) { SetRenderObjectsFactor(factor); }

// The x and y parts come from the virtual GetCenter, so a class that overrides it changes this
// result too.
void Entity::GetCenter3D(int32_t* cx, int32_t* cy, int32_t* cz) {
  GetCenter(cx, cy);
  *cz = WrappingAdd(z, d / 2);
}

void Entity::GetCenter(int32_t* cx, int32_t* cy) {
  *cx = WrappingAdd(x, w / 2);
  *cy = WrappingAdd(y, h / 2);
}

void Entity::GetBox(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
  *x0 = x;
  *x1 = WrappingAdd(x, w);
  *y0 = y;
  *y1 = WrappingAdd(y, h);
}

void Entity::OnStateChanged(uint8_t notify) { UpdateRegion(notify); }
void Entity::OnVisibilityChanged(Renderer*) { UpdateRenderRegionFlags(); }
void Entity::SyncRender(Renderer*) { SyncRenderObjects(); }
void Entity::RemoveFromPlay() { TriggerLink(); }

// The fields must be read in exactly the order SaveState writes them. The depth d is not in the
// stream and keeps its present value.
void Entity::LoadState(Stream& stream) {
  flags = ReadU32(stream);
  visible = static_cast<uint8_t>(ReadU8(stream));
  shown = static_cast<uint8_t>(ReadU8(stream));
  x = static_cast<int32_t>(ReadU32(stream));
  y = static_cast<int32_t>(ReadU32(stream));
  z = static_cast<int32_t>(ReadU32(stream));
  w = static_cast<int32_t>(ReadU32(stream));
  h = static_cast<int32_t>(ReadU32(stream));
  if (firstRenderObject != nullptr) firstRenderObject->visible = shown;
  // The region is not saved but found again from the box just loaded, without notification. The
  // render flag is raised afterwards, on top of the flags restored from the stream.
  OnStateChanged(0);
  flags |= kEntityRenderChanged;
}

void Entity::SaveState(Stream& stream) {
  WriteU32(stream, flags);
  WriteU8(stream, visible);
  WriteU8(stream, shown);
  for (int32_t v : {x, y, z, w, h}) WriteU32(stream, static_cast<uint32_t>(v));
}

void Entity::ResolveLink() {
  // Without a link name, linkedEntity is left as it is; a name that is not found sets it to null.
  if (linkName != nullptr) linkedEntity = world != nullptr ? world->FindEntityByName(linkName) : nullptr;
  OnStateChanged(0);
  // The region has just been set silently. The tracking bit asks ApplyPendingFlags to check it
  // again, this time with notification if it changes.
  flags |= kEntityRenderChanged | kEntityTrackRegion;
}

void Entity::TriggerLink() {
  // An invisible target does not use up the link, which can still fire on a later call.
  if (linkedEntity == nullptr || linkedEntity->visible == 0) return;
  Entity* target = linkedEntity;
  // Cleared before the call, so the link fires once even if Activate leads back here.
  linkedEntity = nullptr;
  target->Activate(1, 0, 0);
}

void Entity::SetVisible(uint8_t v) {
  if (v != visible) flags |= kEntityRenderChanged;
  visible = v;
}

// The bits are tested but not cleared here. An initiator raises its two bits after the region
// check, so they count from the next call on.
void Entity::ApplyPendingFlags() {
  if ((flags & kEntityTrackRegion) != 0) OnStateChanged(1);
  if ((flags & kEntityInteractionInitiator) != 0) flags |= kEntityRenderChanged | kEntityTrackRegion;
}

uint8_t Entity::UpdateRegion(uint8_t notify) {
  int32_t cx = 0, cy = 0;
  GetCenter(&cx, &cy);
  // While the current region still holds the centre, the map is not searched, so where regions
  // overlap the entity stays in the one it has.
  if (region != nullptr && region->ContainsPoint2D(cx, cy)) return 0;
  CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
  Entity* found = nullptr;
  if (map != nullptr) {
    found = map->FindSolidAt(cx, cy);
    // A centre outside every solid falls back to the nearest one. The region becomes null if that
    // finds nothing or there is no map.
    if (found == nullptr) found = map->FindNearestSolid(cx, cy);
  }
  if (found == region) return 0;
  Entity* previous = region;
  // Stored before the notification, so OnRegionChanged sees the new region in the field and the
  // old one as its argument.
  region = found;
  if (notify != 0) OnRegionChanged(previous);
  return 1;
}

void Entity::UpdateRenderRegionFlags() {
  if (renderObjectCount == 0) return;
  Entity* camera_region = CameraRegion();
  const uint8_t near = camera_region != nullptr && IsNearRegion(camera_region) ? 1 : 0;
  // The cast gives null for no region or for one that is not a SolidBlock, and the drawables then
  // keep their previous region number.
  auto* solid = dynamic_cast<SolidBlock*>(region);
  for (int32_t i = 0; i < renderObjectCount; ++i) {
    // The drawable's region number selects the region's lights; its enable byte says it lies within
    // reach of the camera's region.
    if (solid != nullptr) renderObjects[i]->region = solid->solidIndex;
    renderObjects[i]->enabled = near;
  }
}

void Entity::SyncRenderObjects() {
  for (int32_t i = 0; i < renderObjectCount; ++i) {
    Drawable* object = renderObjects[i];
    float position[3];
    IntsToVector3ScaleA(position, x, y, z);
    object->position = {position[0], position[1], position[2]};
    // The matrix was built for the old position, so its valid mark is dropped together with the
    // move.
    object->matrixValid = 0;
  }
}

void Entity::SetRenderObjectsFactor(float factor) {
  for (int32_t i = 0; i < renderObjectCount; ++i) renderObjects[i]->targetOpacity = factor;
}

bool Entity::AttachRenderObject(Drawable* object) {
  if (object == nullptr || !HasRoomForRenderObject()) return false;
  renderObjects[renderObjectCount] = object;
  // Tested before the count goes up, so firstRenderObject is the same object as renderObjects[0].
  if (renderObjectCount == 0) firstRenderObject = object;
  ++renderObjectCount;
  return true;
}

bool Entity::HasRoomForRenderObject() const {
  if (renderObjectCount < kEntityRenderObjectCapacity) return true;
  DataLog("Entity \"%s\": a sixth render object is not attached", name != nullptr ? name : "");
  return false;
}

Drawable* Entity::AddRenderObject(int32_t file_id) {
  // Room is checked before the world creates anything, so a full entity does not leave an
  // unattached drawable behind.
  if (world == nullptr || !HasRoomForRenderObject()) return nullptr;
  Drawable* object = world->CreateRenderObject(file_id);
  return AttachRenderObject(object) ? object : nullptr;
}

Drawable* Entity::AddModelObject(int32_t file_id) {
  if (world == nullptr || !HasRoomForRenderObject()) return nullptr;
  Drawable* object = world->CreateModelObject(file_id);
  return AttachRenderObject(object) ? object : nullptr;
}

// The upper edges are excluded, so a point on the border of two adjoining boxes belongs to one of
// them. The sums are 64-bit because x + w can exceed 32 bits near the end of the range.
bool Entity::ContainsPoint2D(int32_t px, int32_t py) const {
  return x <= px && int64_t{px} < int64_t{x} + w && y <= py && int64_t{py} < int64_t{y} + h;
}

bool Entity::ContainsPoint3D(int32_t px, int32_t py, int32_t pz) const {
  return ContainsPoint2D(px, py) && z <= pz && int64_t{pz} < int64_t{z} + d;
}

// Touching counts as overlap here. A box from 0 to 1.0 with a margin of 0.5 still meets a range
// that starts at 1.5.
bool Entity::OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) const {
  return !(int64_t{x} + w + margin < x0 || int64_t{x} - margin > x1 || int64_t{y} + h + margin < y0 ||
           int64_t{y} - margin > y1);
}

// Rows 5 and 2 give 1, and rows 2 and 5 give -1. Rows one apart give 0, so IsAlignedWithPoint
// accepts a neighbouring row as well.
int32_t Entity::CellOffsetTo(int32_t, int32_t py) const {
  return (RoundFixedToWhole(y) - RoundFixedToWhole(py)) / 2;
}

bool Entity::IsInSameColumn(int32_t px, int32_t) const { return RoundFixedToWhole(x) == RoundFixedToWhole(px); }

// Only the horizontal range is tested; a point far above or below the region passes.
bool Entity::IsXInRegion(int32_t px) const {
  return region != nullptr && region->x <= px && int64_t{px} < int64_t{region->x} + region->w;
}

bool Entity::IsNearRegion(Entity* r) {
  if (r == nullptr) return false;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  GetBox(&x0, &x1, &y0, &y1);
  const int64_t left = int64_t{r->x} - kRegionNearMargin;
  const int64_t right = int64_t{r->x} + r->w + kRegionNearMargin;
  const int64_t bottom = int64_t{r->y} - kRegionNearMargin;
  const int64_t top = int64_t{r->y} + r->h + kRegionNearMargin;
  // Both ends are inclusive. For a region spanning x from 10.0 to 14.0, a box starting at 16.0 is
  // still near, and one starting any further right is not.
  return x0 <= right && x1 >= left && y1 <= top && y0 >= bottom;
}

bool Entity::IsInCameraRegion() {
  Entity* camera_region = CameraRegion();
  if (camera_region == nullptr) return false;
  // Being assigned to the camera's region is enough, even if the box lies outside the margin.
  // OverlapsCameraRegion goes by the box alone.
  return region == camera_region || IsNearRegion(camera_region);
}

bool Entity::OverlapsCameraRegion() {
  Entity* camera_region = CameraRegion();
  return camera_region != nullptr && IsNearRegion(camera_region);
}

void Entity::TouchIfOverlapping(Entity* a, Entity* b) {
  int32_t ax0, ax1, ay0, ay1, bx0, bx1, by0, by1;
  a->GetBox(&ax0, &ax1, &ay0, &ay1);
  b->GetBox(&bx0, &bx1, &by0, &by1);
  // The boxes were taken before either handler runs, so b is told even if a's handler moves one of
  // them. Both entities must still exist after the first call.
  if (ay0 <= by1 && by0 <= ay1 && bx0 <= ax1 && ax0 <= bx1) {
    a->OnTouch(b);
    b->OnTouch(a);
  }
}

SoundSlot* Entity::PlaySound(int32_t sound) {
  return world != nullptr ? world->PlaySoundAt(sound, x, y, -1, 0) : nullptr;
}

void Entity::StopSound(SoundSlot* slot) {
  if (world != nullptr) world->StopSound(slot);
}

void Entity::VibrateIfFollowed(uint32_t left, uint32_t right, int32_t milliseconds) {
  // CameraFollowsThis is true only with a world and a camera, so neither is tested again here or
  // in the shake below.
  if (CameraFollowsThis()) world->Vibrate(left, right, milliseconds);
}

void Entity::ShakeCameraIfFollowed(int32_t sway_amplitude, int32_t sway_frequency, int32_t push_amplitude,
                                   int32_t push_frequency, int32_t milliseconds) {
  if (CameraFollowsThis())
    world->camera->StartShake(sway_amplitude, sway_frequency, push_amplitude, push_frequency, milliseconds);
}

void Entity::VibrateByCameraRegion(uint32_t left, uint32_t right, int32_t milliseconds, float scale) {
  Entity* camera_region = CameraRegion();
  if (camera_region == nullptr) return;
  // There are two strengths: full when the box is near the camera's region, and scaled when only
  // this entity's region passes the position test. Otherwise there is no vibration.
  if (IsNearRegion(camera_region)) {
    world->Vibrate(left, right, milliseconds);
  } else if (region != nullptr && IsNearPosition(*region, *camera_region)) {
    world->Vibrate(ScaledSpeed(left, scale), ScaledSpeed(right, scale), milliseconds);
  }
}

// The period is inversely proportional to the speed: twice the speed gives half as many steps,
// apart from the conversion to an integer.
int32_t Entity::GetSinePeriod(int32_t speed) {
  const float rate = static_cast<float>(speed) * guest_data::kSinePeriodSpeedScale;
  return SaturateToInt32(guest_data::kSinePeriodNumerator / rate);
}

float Entity::EvaluateSineMotion(int32_t lo, int32_t hi, int32_t speed) const {
  // The step count is reduced to a position within one period, so step 130 of a 60-step period is
  // evaluated at 10. This keeps the angle small however long the world has been running.
  const int32_t period = GetSinePeriod(speed);
  const uint32_t steps = world != nullptr ? world->stepCount : 0;
  // A curve faster than one step per period has no phase to keep.
  const int32_t t = period > 0 ? static_cast<int32_t>(steps % static_cast<uint32_t>(period)) : 0;
  return EvaluateSineCurve(lo, hi, speed, t);
}

Entity* Entity::CameraRegion() const {
  return world != nullptr && world->camera != nullptr ? world->camera->region : nullptr;
}

bool Entity::CameraFollowsThis() const {
  return world != nullptr && world->camera != nullptr && world->camera->followedEntity == this;
}

// The result is a plain float, not 16.16. The shifted sine becomes a fraction of the distance from
// lo to hi, so swapping the two ends mirrors the curve.
float EvaluateSineCurve(int32_t lo, int32_t hi, int32_t speed, int32_t t) {
  const float angle = static_cast<float>(WrappingMul(speed, t)) * guest_data::kSineAngleScale - guest_data::kSinePhase;
  const float low = FixedToFloat(lo);
  const float high = FixedToFloat(hi);
  const float lifted = std::sin(angle) + guest_data::kSineLift;
  return low + (high - low) * lifted * guest_data::kSineHalfRange;
}

// The entity passed in only provides the world to search. The index is read before any test, so
// the stream advances by one word even when the result is null.
Entity* ReadEntityRef(Entity* entity, Stream& stream) {
  const uint32_t index = ReadU32(stream);
  if (index == kNoEntityReference || entity == nullptr || entity->world == nullptr) return nullptr;
  return entity->world->GetEntityByIndex(static_cast<int32_t>(index));
}

void WriteEntityRef(Stream& stream, const Entity* entity) {
  // An entity whose levelIndex is still -1 is written as 0xFFFFFFFF, the same value as no entity,
  // and so reads back as null.
  WriteU32(stream, entity != nullptr ? static_cast<uint32_t>(entity->levelIndex) : kNoEntityReference);
}
