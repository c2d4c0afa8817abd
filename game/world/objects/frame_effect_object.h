#pragma once
// The level objects of type codes 30 and 32 (one class that keeps its code): a static mesh carrying a
// frame effect bound to a named frame of the mesh, which the level's model pass hands to the scene. The
// reflection gate (type code 31) builds on it.

#include <cstdint>

#include "game/world/mesh_entity.h"

class FrameEffect;
class SceneRenderer;

inline constexpr int32_t kFrameEffectObjectTypeCode = 30;
inline constexpr int32_t kReflectionGateTypeCode = 31;
inline constexpr int32_t kFrameEffectObjectTypeCodeB = 32;

class FrameEffectObject : public MeshEntity {
 public:
  FrameEffectObject(int32_t type_code, World* world) : MeshEntity(type_code, world) {}
  // The effect goes with the object until the scene has it.
  ~FrameEffectObject() override;

  // The mesh record, then the effect on the mesh's frame. False after a data fault.
  bool Read(MemoryStream& stream) override;

  // Binds a new effect to the mesh's effect frame, whose own drawing the effect then replaces; nothing
  // when the mesh has no such frame.
  void AttachEffect();
  // The scene takes the effect (and owns it from then on).
  void HandEffectToScene(SceneRenderer* scene);

  // Fields in order, after the mesh entity.
  FrameEffect* effect = nullptr;
  int32_t elementCount = 1024;
  uint8_t effectStyle = 1;
  uint8_t effectFlag = 1;

 private:
  bool effectInScene_ = false;
};
