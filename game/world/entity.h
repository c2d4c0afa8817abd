#pragma once
// The base of every level object, of the camera and of the characters: the object record's common part,
// a box in 16.16 fixed point (one unit is one collision-map cell; a box spans [x, x + w) by [y, y + h) by
// [z, z + d)), the render objects attached to it, and the operations that the level container, the world
// and the characters call through its table.

#include <cstdint>

#include "game/data/entity_root.h"

class Drawable;
class MemoryStream;
class Renderer;
class Stream;
class World;
struct SoundSlot;

// Entity flags. An interaction initiator has both of the first two bits.
inline constexpr uint32_t kEntityInteractionTarget = 0x1;
inline constexpr uint32_t kEntityInteractionInitiator = 0x2;
inline constexpr uint32_t kEntityRenderChanged = 0x4;
inline constexpr uint32_t kEntityTrackRegion = 0x8;
inline constexpr uint32_t kEntityNearCameraOnly = 0x10;

inline constexpr int32_t kEntityRenderObjectCapacity = 5;
// An entity reference in a saved stream: the level index, or this for none.
inline constexpr uint32_t kNoEntityReference = 0xFFFFFFFF;
// The margin of the region nearness test (2.0).
inline constexpr int32_t kRegionNearMargin = 0x20000;

// Other descriptions name some slots differently: Show is SetShown, GetCentre is GetCenter, StopSounds is
// Halt, Finish is RemoveFromPlay and Use is Activate (with the character as its first argument).
class Entity : public EntityRoot {
 public:
  Entity(int32_t type_code, World* world);
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // The table, in slot order. Slot 0, the destructor, frees the name and the link name.
  ~Entity() override;
  // The common record (Entity::Read). False after a data fault named after the stream's file: the
  // record was malformed or cut short, and nothing after it can be trusted.
  virtual bool Read(MemoryStream& stream);
  // Entity::ResolveLink.
  virtual void ResolveLinks();
  // Entity::SetVisible.
  virtual void SetOn(uint8_t on);
  // Entity::VisibleDiffers.
  virtual uint8_t IsEngaged(uint8_t value);
  virtual void SetShown(uint8_t shown);
  // Entity::SetRenderObjectsFactor.
  virtual void SetFade(float factor);
  virtual void GetCenter3D(int32_t* x, int32_t* y, int32_t* z);
  virtual void GetCenter(int32_t* x, int32_t* y);
  virtual void GetBox(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);
  virtual void Update() {}
  // Entity::UpdateRegion; notify is 0 after link resolution and a state load, 1 from ApplyPendingFlags.
  virtual void OnStateChanged(uint8_t notify);
  virtual void OnTouch(Entity* /*other*/) {}
  virtual void OnRegionChanged(Entity* /*previous_region*/) {}
  virtual void Halt() {}
  // Entity::UpdateRenderRegionFlags (the renderer is not used).
  virtual void OnVisibilityChanged(Renderer* renderer);
  // Entity::SyncRenderObjects.
  virtual void SyncRender(Renderer* renderer);
  virtual void Interact(Entity* /*initiator*/) {}
  // Entity::TriggerLink.
  virtual void RemoveFromPlay();
  virtual void LoadState(Stream& stream);
  virtual void SaveState(Stream& stream);
  // Three words whose meaning is the class's: characters pass themselves (EntityArgument), the object
  // queries a point and 0 or 1, a link that fires 1.
  virtual void Activate(intptr_t /*a*/, intptr_t /*b*/, intptr_t /*c*/) {}

  // Destruction through the table: bit 0 frees the object after it is destroyed.
  void Destroy(uint32_t flags);

  static intptr_t EntityArgument(Entity* entity) { return reinterpret_cast<intptr_t>(entity); }
  static Entity* ArgumentEntity(intptr_t argument) { return reinterpret_cast<Entity*>(argument); }

  // The bases of the slots above.
  void ResolveLink();
  void TriggerLink();
  void SetVisible(uint8_t v);
  uint8_t VisibleDiffers(uint8_t v) const { return visible != v ? 1 : 0; }
  // Calls OnStateChanged (1) while region tracking is on; an initiator then asks for both again.
  void ApplyPendingFlags();
  // 1 when the region changed (OnRegionChanged with the previous region first, when notify is set).
  uint8_t UpdateRegion(uint8_t notify);
  void UpdateRenderRegionFlags();
  void SyncRenderObjects();
  void SetRenderObjectsFactor(float factor);

  // The world's static mesh or animated model for the file id, appended to the render objects; null
  // (logged) when all five are taken, and the object stays the scene's.
  Drawable* AddRenderObject(int32_t file_id);
  Drawable* AddModelObject(int32_t file_id);
  // Appends an object already made; false (logged) when all five are taken.
  bool AttachRenderObject(Drawable* object);

  // Geometry (16.16).
  bool ContainsPoint2D(int32_t px, int32_t py) const;
  bool ContainsPoint3D(int32_t px, int32_t py, int32_t pz) const;
  // The argument order is the x range, then the upper y bound before the lower.
  bool OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) const;
  // Half the difference of the cell rows (the entity's minus the point's), truncated toward zero.
  int32_t CellOffsetTo(int32_t px, int32_t py) const;
  int32_t CellOffsetToEntity(const Entity& other) const { return CellOffsetTo(other.x, other.y); }
  bool IsAlignedWithPoint(int32_t px, int32_t py) const { return CellOffsetTo(px, py) == 0; }
  bool IsAlignedWith(const Entity& other) const { return CellOffsetToEntity(other) == 0; }
  bool IsInSameColumn(int32_t px, int32_t py) const;
  bool IsInSameColumnAs(const Entity& other) const { return IsInSameColumn(other.x, other.y); }
  bool IsXInRegion(int32_t px) const;
  bool IsNearRegion(Entity* region_entity);
  bool IsInCameraRegion();
  bool OverlapsCameraRegion();
  // OnTouch both ways when the boxes overlap or share an edge.
  static void TouchIfOverlapping(Entity* a, Entity* b);

  // Feedback through the world (its feedback switch applies).
  SoundSlot* PlaySound(int32_t sound);
  void StopSound(SoundSlot* slot);
  void VibrateIfFollowed(uint32_t left, uint32_t right, int32_t milliseconds);
  void ShakeCameraIfFollowed(int32_t sway_amplitude, int32_t sway_frequency, int32_t push_amplitude,
                             int32_t push_frequency, int32_t milliseconds);
  void VibrateByCameraRegion(uint32_t left, uint32_t right, int32_t milliseconds, float scale);

  // Sine motion over the world's step count.
  static int32_t GetSinePeriod(int32_t speed);
  float EvaluateSineMotion(int32_t lo, int32_t hi, int32_t speed) const;

  // Fields in order, after the root.
  int32_t typeCode;
  char* name = nullptr;
  uint32_t flags = 0;
  uint8_t visible = 0;
  uint8_t shown = 1;
  int32_t levelIndex = -1;
  World* world;
  Drawable* firstRenderObject = nullptr;
  int32_t renderObjectCount = 0;
  Drawable* renderObjects[kEntityRenderObjectCapacity] = {};
  int32_t x = 0, y = 0, z = 0;
  int32_t w = 0, h = 0, d = 0;
  Entity* region = nullptr;
  char* linkName = nullptr;
  Entity* linkedEntity = nullptr;

 protected:
  // The camera's current region, or null (no camera, or a camera without one).
  Entity* CameraRegion() const;
  bool CameraFollowsThis() const;
  // False (logged) once all five render objects are taken.
  bool HasRoomForRenderObject() const;
};

// The value of a sine curve at step t of a curve of that speed between two 16.16 values.
float EvaluateSineCurve(int32_t lo, int32_t hi, int32_t speed, int32_t t);

// Entity references in saved streams.
Entity* ReadEntityRef(Entity* entity, Stream& stream);
void WriteEntityRef(Stream& stream, const Entity* entity);
