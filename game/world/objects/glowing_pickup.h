#pragma once
// The base of the pickups (type codes 22 and 23): a static mesh with a light of its own whose brightness
// pulses while the object lies in the level. A character uses it (Activate), which sends the character to
// a spot in front of it and into its take action; the character then holds it, and releasing it applies
// what the object is for (OnRelease).

#include <cstdint>

#include "game/world/mesh_entity.h"

class Character;
class Light;

inline constexpr int32_t kPickupItemTypeCode = 22;
inline constexpr int32_t kAttachmentPickupTypeCode = 23;

class GlowingPickup : public MeshEntity {
 public:
  GlowingPickup(int32_t type_code, World* world);
  // Deletes the light.
  ~GlowingPickup() override;

  // The mesh record, the light and the brightness; the box is widened around the mesh and the object is
  // an interaction target updated only near the camera. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The render region flags, then the light into its region.
  void ResolveLinks() override;
  // The pulse.
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  // The first slot after the entity's: the character releases the object.
  virtual void OnRelease(Character* /*character*/) {}

  // The light at the mesh; the character calls it while it carries the object.
  void SyncLightToMesh();
  // The character calls it right after the release hook.
  void ResetGlow();

  // Fields in order, after the mesh entity.
  Light* light = nullptr;  // owned
  float baseColour[4] = {};
  float glowMix;
  float brightness = 0.0f;
  int32_t pulseCounter = 0;

 protected:
  // The mesh at the box's middle plus the offset, with the class's scale; the light follows when asked.
  void PlaceMesh(int32_t dx, int32_t dy, float scale_y, bool move_light);
};
