#pragma once
// What one region of the level draws and lights: its placed meshes, its lights and the extra lights of
// this frame, its special level meshes and its particle systems.

#include <cstdint>

#include "game/render/light_set.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Drawable;
class LevelMesh;
class Light;
class ParticleSystem;
class Renderer;
class RegionMesh;
struct LevelFrame;
struct LevelMeshContainer;

inline constexpr int32_t kRegionExtraLightCapacity = 32;
inline constexpr int32_t kRegionSpecialMeshCapacity = 32;
// Room for lights added during play, on top of those placed at load.
inline constexpr int32_t kRegionPlayLightRoom = 32;

// One valid mesh entry of the region file, handed to placement.
struct RegionEntryInfo {
  uint32_t flags;
  float a, b, c;
};

struct RegionRecord {
  RegionRecord();
  RegionRecord(const RegionRecord&) = delete;
  RegionRecord& operator=(const RegionRecord&) = delete;
  ~RegionRecord() { Destroy(); }

  // Registers the region's particle systems with the renderer's first engine, from the region's position.
  void Apply(Renderer* renderer);
  void GatherMeshLights();
  // Appends the meshes to the lists their predicates choose, never beyond a list's capacity.
  void DrawA(Drawable** list1, int32_t* count1, int32_t capacity1, Drawable** list2, int32_t* count2,
             int32_t capacity2);
  // This frame's extra lights (at most 32 are kept) and each mesh's selection of them.
  void DrawB(Light* const* extra, int32_t count);
  void Update(float dt);
  void PrepareSpecialMeshes(Renderer* renderer);
  void ClearLists();
  void Destroy();
  // After the counting pass: the lists at their counted sizes (lights with room for play), counts 0.
  // False (logged) when a list could not be allocated; its capacity is then 0.
  bool AllocateLists();
  // Fills the next mesh; false (logged) when the counted capacity is full.
  bool AddMesh(LevelFrame* frame, LevelMeshContainer* container, const RegionEntryInfo& info, uint32_t value,
               const char* name);
  // Appends a light while there is room; false (logged) when the list is full.
  bool AppendLight(Light* light);

  RegionMesh* meshes;
  int32_t meshCount;
  int32_t meshCapacity;
  int32_t lightCapacity;
  int32_t lightCount;
  Light** lights;
  LightSet lightSelection;
  int32_t extraLightCount;
  Light* extraLights[kRegionExtraLightCapacity];
  int32_t specialMeshCount;
  LevelMesh* specialMeshes[kRegionSpecialMeshCapacity];
  int32_t particleSystemCapacity;
  int32_t particleSystemCount;
  ParticleSystem** particleSystems;
  GfxVector3 position;
};
