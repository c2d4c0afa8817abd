#pragma once
// The world's 3D scene: the drawables, the two pooled shadow lights, the camera, the reflective level
// meshes and the backdrop sprite, and the one frame routine that draws them all: per-frame draw lists
// (list A opaque, list B blended) collected, sorted for each pass camera and drawn with batching, pass by
// pass, ending in the scene's screen effect.

#include <cstdint>
#include <vector>

#include "platform/sdk/gfxutil/gfxutil_math.h"

class Drawable;
class LevelMesh;
class Light;
class Renderer;
class SceneRegionTable;
class Sprite;
struct ViewCamera;

inline constexpr int32_t kSceneDrawableCapacity = 2048;
inline constexpr int32_t kSceneListCapacity = 2048;
inline constexpr int32_t kSceneLevelMeshCapacity = 512;
inline constexpr int32_t kSceneBatchCapacity = 512;
inline constexpr int32_t kSceneLightCapacity = 2;
inline constexpr uint32_t kShadowPassMask = 0x20;
inline constexpr uint32_t kAllPassMask = 0x7FFFFFFF;
inline constexpr uint32_t kPassMaskAlways = 0x40000000;

class SceneRenderer {
 public:
  explicit SceneRenderer(Renderer* renderer);
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  // Deletes the camera, the lights, every added drawable and registered level mesh, and the backdrop.
  virtual ~SceneRenderer();

  // The scene owns what it is given. Once the 2048 drawables are taken the drawable is refused (logged,
  // false): it is never drawn, and the scene still deletes it with itself.
  bool AddDrawable(Drawable* drawable);
  void SetRegionTable(SceneRegionTable* table) { regionTable = table; }
  void SetWorld(SceneRegionTable* table) { SetRegionTable(table); }
  // Merges the mesh into the first registered coplanar mesh of the same region that has room for its
  // instances, else registers it. The scene owns the mesh either way: a merged (emptied) mesh, or one
  // refused beyond the 512, is kept undrawn and deleted with the scene.
  void AddLevelMesh(LevelMesh* mesh, int32_t region_id);
  void NotifyVisibleDrawables(int32_t count, Light* const* list, int32_t index);
  void Update(float dt);
  // Active shadow lights, limited to the two the scene has (logged beyond).
  void SetShadowLightCount(int32_t count);

  void SetEffectValues01(float a, float b);
  void SetEffectValues23(float a, float b, int32_t n);
  void SetEffectValues45(float a, float b);
  void SetEffectStrength(float s) { effectValues[7] = s; }
  void ResetEffectStrength();
  // Replaces the backdrop sprite with one of the archive file's texture, sized for the aspect ratio.
  void CreateOverlaySprite(Renderer* renderer, int32_t file_id);

  // The frame.
  void Render(Renderer* renderer);
  void PrepareLevelMeshes(Renderer* renderer);
  void CollectDrawables(Renderer* renderer);
  void SortDrawLists(Renderer* renderer);
  void DrawListA(Renderer* renderer, uint32_t mask) { DrawList(renderer, listA, listACount, mask); }
  void DrawListB(Renderer* renderer, uint32_t mask) { DrawList(renderer, listB, listBCount, mask); }
  void DrawOpaqueList(Renderer* renderer, uint32_t mask) { DrawListA(renderer, mask); }
  void DrawBlendedList(Renderer* renderer, uint32_t mask) { DrawListB(renderer, mask); }
  void DrawBatch(Drawable* const* batch, int32_t count, Renderer* renderer, uint32_t mask);
  void ApplyScreenEffect(Renderer* renderer);
  static int CompareListA(const void* a, const void* b);
  static int CompareListB(const void* a, const void* b);
  // Visible and enabled, and an opacity above the rest value.
  static bool IsVisible(const Drawable* drawable);

  // Fields in order.
  float effectValues[8];
  int32_t drawableCount = 0;
  int32_t sceneScreenPassIndex = -1;
  Drawable* drawables[kSceneDrawableCapacity] = {};
  Light* shadowLights[kSceneLightCapacity] = {};
  Drawable* listA[kSceneListCapacity] = {};
  int32_t listACount = 0;
  Drawable* listB[kSceneListCapacity] = {};
  int32_t listBCount = 0;
  int32_t shadowLightCount = 0;
  ViewCamera* viewCamera = nullptr;
  int32_t sceneEffectIndex = -1;
  uint8_t settings[3] = {0, 1, 1};
  float sceneTime;
  float secondSetting;
  Sprite* overlaySprite = nullptr;
  SceneRegionTable* regionTable = nullptr;
  LevelMesh* levelMeshes[kSceneLevelMeshCapacity] = {};
  int32_t levelMeshRegions[kSceneLevelMeshCapacity] = {};
  int32_t levelMeshCount = 0;

 private:
  void DrawList(Renderer* renderer, Drawable* const* list, int32_t count, uint32_t mask);
  // Appends to a list unless it is full (logged once per frame and list).
  void Append(Drawable** list, int32_t* count, Drawable* drawable);
  void FileIntoLists(Drawable* drawable);
  void DrawShadowLight(Renderer* renderer, int32_t slot);
  void DrawReflection(Renderer* renderer, LevelMesh* mesh, const GfxVector3& eye);
  // The active shadow lights, 0 to 2 whatever the count field holds.
  int32_t ActiveShadowLights() const;
  int32_t CurrentRegion() const;
  bool IsCurrentMesh(int32_t i) const;
  void SpecialMeshes(LevelMesh* const** list, int32_t* count) const;

  // Owned but never drawn: merged-away level meshes and what was refused beyond a capacity.
  std::vector<Drawable*> unlisted_;
  bool listFullReported_ = false;
};
