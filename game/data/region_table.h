#pragma once
// The world's per-level table of regions: one record per static solid of the collision map, holding the
// level geometry's meshes, the level's lights and particle systems that reach it; the current region
// that the scene draws; and the names file that gives meshes render flags by frame name.

#include <cstdint>

#include "game/data/region_record.h"
#include "game/data/region_solid.h"
#include "game/render/scene/scene_region_table.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Drawable;
class LevelGeometryRecord;
class Light;
class ParticleSystem;
class Renderer;
class GfxMesh;
struct LevelFrame;

inline constexpr int32_t kRegionNameCapacity = 128;

class RegionTable : public SceneRegionTable {
 public:
  explicit RegionTable(int32_t geometry_file_id);
  RegionTable(const RegionTable&) = delete;
  RegionTable& operator=(const RegionTable&) = delete;
  ~RegionTable() override;

  void LoadNames(int32_t names_file_id);
  uint32_t FindNameValue(const char* name) const;
  // Builds every region from the geometry, the region file and the collision map. 1; 0 when the
  // geometry or the region file could not be read (what could be read is placed).
  virtual int32_t Load(int32_t region_file_id, Renderer* renderer);
  uint8_t SelectRegion(Renderer* renderer, int32_t index, int32_t second_index);
  void Update(float dt) override;
  void GetCurrentRegionData(LevelMesh* const** list, int32_t* count) override;
  // Copies the current region's lights and extra lights, at most `capacity` of them. The current index.
  int32_t GetCurrentRegionLights(int32_t* count, Light** out, int32_t capacity);
  void DrawCurrentRegionA(Drawable** list1, int32_t* count1, int32_t capacity1, Drawable** list2, int32_t* count2,
                          int32_t capacity2);
  void DrawCurrentRegionB(Light* const* extra, int32_t count);
  void PrepareRegions(Renderer* renderer) override;
  int32_t Clear();
  void AddLight(Light* light);

  // Placement (both passes).
  void PlaceLight(Light* light, const CollisionSolidList& solids, uint8_t count_only);
  void PlaceParticleSystem(ParticleSystem* system, const CollisionSolidList& solids, uint8_t count_only);
  void PlaceFrameTree(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids,
                      const GfxMatrix* parent, const RegionEntryInfo& info, uint8_t root, uint8_t count_only,
                      const char* inherited_name);
  // A reflective entry's frame: its mesh, under the entry's matrix, becomes a special mesh of every region
  // it reaches (at most 32 a region; one beyond is logged and left out).
  void PlaceReflection(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids,
                       const GfxMatrix& matrix, const RegionEntryInfo& info);

  // The scene's view.
  int32_t CurrentRegionIndex() const override { return currentRegion; }
  void FillDrawLists(Drawable** list_a, int32_t* count_a, int32_t capacity_a, Drawable** list_b, int32_t* count_b,
                     int32_t capacity_b) override {
    DrawCurrentRegionA(list_a, count_a, capacity_a, list_b, count_b, capacity_b);
  }

  LevelGeometryRecord* geometry = nullptr;
  Light* lights = nullptr;
  int32_t lightCount = 0;
  ParticleSystem* particleSystems = nullptr;
  int32_t particleSystemCount = 0;
  RegionRecord* regions = nullptr;
  int32_t regionCount = 0;
  int32_t currentRegion = -1;
  int32_t secondRegion = -1;
  int32_t geometryFileId;
  // Set by the level build before Load.
  const CollisionSolidList* collisionMap = nullptr;
  char* names[kRegionNameCapacity] = {};
  uint32_t nameValues[kRegionNameCapacity] = {};
  int32_t nameCount = 0;

 private:
  RegionRecord* RegionOf(RegionSolid* solid);
  void ClearNames();
  void ClearLevel();
  void PlaceFrame(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids, const GfxMatrix* parent,
                  const RegionEntryInfo& info, uint8_t root, uint8_t count_only, const char* inherited_name);
};

// The box of a mesh under a transform, 16.16: all zero when its vertices cannot be read or it has none.
void ComputeMeshBounds(GfxMesh* mesh, const GfxMatrix* transform, int32_t* min_y, int32_t* min_x, int32_t* max_y,
                       int32_t* max_x, int32_t* min_z, int32_t* max_z);
