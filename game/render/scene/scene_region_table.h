#pragma once
// What the scene asks of the level's region table: the current region, its meshes for the draw lists,
// its special level meshes, the per-step update and the preparation at level construction. The world's
// region table implements it; tests give the scene their own.

#include <cstdint>

class Drawable;
class LevelMesh;
class Renderer;

class SceneRegionTable {
 public:
  virtual ~SceneRegionTable() = default;

  // Index of the current region, -1 when none.
  virtual int32_t CurrentRegionIndex() const = 0;
  // Appends the current region's meshes to both lists, never beyond their capacities; nothing without a
  // current region.
  virtual void FillDrawLists(Drawable** list_a, int32_t* count_a, int32_t capacity_a, Drawable** list_b,
                             int32_t* count_b, int32_t capacity_b) = 0;
  // The current region's special level meshes (count 0 and no list without a current region).
  virtual void GetCurrentRegionData(LevelMesh* const** list, int32_t* count) = 0;
  virtual void Update(float dt) = 0;
  virtual void PrepareRegions(Renderer* renderer) = 0;
};
