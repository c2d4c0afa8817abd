/*
 * Owns what a scene draws and advances it from step to step: the camera, shadow lights, drawables,
 * level meshes and overlay sprite. Drawables and meshes handed over belong to the scene from then
 * on, even when a full array refuses them; those and merged meshes wait in a separate list until
 * the destructor deletes them. The region table is used but not deleted here. Level meshes should
 * be added before PrepareLevelMeshes, which prepares only those listed at that moment.
 */
#include "game/render/scene/scene_renderer.h"

#include <cstring>
#include <new>

#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_region_table.h"
#include "game/render/sprite.h"
#include "game/render/view_camera.h"
#include "platform/quor/kernel/dbg_print.h"

using guest_data::kRestValue;

SceneRenderer::SceneRenderer(Renderer* renderer) : sceneTime(kRestValue), secondSetting(kRestValue) {
  // Values 0 to 6 reach the device with value 7, so they start defined too.
  for (float& value : effectValues) value = kRestValue;
  for (int32_t i = 0; i < kSceneLightCapacity; ++i) {
    // A failed allocation is reported and the remaining lights are still created, so users of
    // shadowLights test each entry for null.
    Light* light = new (std::nothrow) Light;
    if (light == nullptr) {
      DbgPrint("SceneRenderer: no memory for shadow light %d", i);
      continue;
    }
    light->ownerArea[0] = guest_data::kSceneLightOwnerTag;
    light->shadowSlot = i;
    // Copies the float's bit pattern into the word, not a converted number.
    std::memcpy(&light->ownerArea[19], &guest_data::kSceneLightOwnerValue, sizeof(float));  // its twentieth word
    shadowLights[i] = light;
  }
  // Without a renderer there is nothing to look the effect up in, and the index is -1.
  sceneEffectIndex = renderer != nullptr ? renderer->FindEffectIndex(guest_data::kSceneEffectName) : -1;
}

SceneRenderer::~SceneRenderer() {
  delete viewCamera;
  viewCamera = nullptr;
  for (Light*& light : shadowLights) {
    delete light;
    light = nullptr;
  }
  for (int32_t i = 0; i < drawableCount; ++i) delete drawables[i];
  for (int32_t i = 0; i < levelMeshCount; ++i) delete levelMeshes[i];
  // These are in neither array above, so nothing is deleted twice.
  for (Drawable* drawable : unlisted_) delete drawable;
  drawableCount = levelMeshCount = 0;
  unlisted_.clear();
  if (overlaySprite != nullptr) {
    // The texture is released while the sprite still exists to do it.
    overlaySprite->ReleaseTexture();
    delete overlaySprite;
    overlaySprite = nullptr;
  }
}

// False means not drawn, not returned: a refused drawable is still the scene's, and the caller
// must not delete it. Add each one once, as no duplicate test is made and the destructor deletes
// every entry.
bool SceneRenderer::AddDrawable(Drawable* drawable) {
  if (drawable == nullptr) return false;
  if (drawableCount >= kSceneDrawableCapacity) {
    DbgPrint("SceneRenderer: a drawable beyond the %d it has room for is refused", kSceneDrawableCapacity);
    unlisted_.push_back(drawable);
    return false;
  }
  drawables[drawableCount++] = drawable;
  return true;
}

// A mesh in the same region and plane as a listed one is merged into it, which saves an entry and
// a reflection pass of its own.
void SceneRenderer::AddLevelMesh(LevelMesh* mesh, int32_t region_id) {
  if (mesh == nullptr) return;
  for (int32_t i = 0; i < levelMeshCount; ++i) {
    // Already the scene's: merging it into itself would list it a second time, to be deleted twice.
    if (levelMeshes[i] == mesh) return;
    if (levelMeshRegions[i] != region_id || !levelMeshes[i]->IsCoplanar(*mesh)) continue;
    // If the merge is declined the search goes on with the next mesh. After a merge the added mesh
    // is no longer drawn itself but stays alive until the scene ends.
    if (levelMeshes[i]->MergeInstances(mesh)) {
      unlisted_.push_back(mesh);
      return;
    }
  }
  if (levelMeshCount >= kSceneLevelMeshCapacity) {
    DbgPrint("SceneRenderer: a level mesh beyond the %d it has room for is refused", kSceneLevelMeshCapacity);
    unlisted_.push_back(mesh);
    return;
  }
  // Mesh and region share an index, so the two arrays must be changed together.
  levelMeshes[levelMeshCount] = mesh;
  levelMeshRegions[levelMeshCount] = region_id;
  ++levelMeshCount;
}

void SceneRenderer::NotifyVisibleDrawables(int32_t count, Light* const* list, int32_t index) {
  for (int32_t i = 0; i < drawableCount; ++i)
    if (IsVisible(drawables[i])) drawables[i]->ReceiveRegionList(count, list, index);
}

void SceneRenderer::Update(float dt) {
  // The region table is updated before the lights, and only lights within the active count
  // advance.
  if (regionTable != nullptr) regionTable->Update(dt);
  const int32_t lights = ActiveShadowLights();
  for (int32_t i = 0; i < lights; ++i)
    if (shadowLights[i] != nullptr) shadowLights[i]->Update(dt);
  sceneTime = sceneTime + dt * guest_data::kSceneTimeRate;
}

// Clamped on reading as well, so loops over shadowLights stay inside the array whatever the field
// holds: -1 gives 0.
int32_t SceneRenderer::ActiveShadowLights() const {
  return shadowLightCount < 0 ? 0 : (shadowLightCount > kSceneLightCapacity ? kSceneLightCapacity : shadowLightCount);
}

void SceneRenderer::SetShadowLightCount(int32_t count) {
  if (count < 0 || count > kSceneLightCapacity) {
    DbgPrint("SceneRenderer: %d shadow lights asked for; the scene has %d", count, kSceneLightCapacity);
    count = count < 0 ? 0 : kSceneLightCapacity;
  }
  shadowLightCount = count;
}

void SceneRenderer::SetEffectValues01(float a, float b) {
  effectValues[0] = a;
  effectValues[1] = b;
}

void SceneRenderer::SetEffectValues23(float a, float b, int32_t n) {
  effectValues[2] = a;
  effectValues[3] = b;
  // Stored as a float because the eight values are handed on together as effect parameters.
  effectValues[6] = static_cast<float>(n);
}

void SceneRenderer::SetEffectValues45(float a, float b) {
  effectValues[4] = a;
  effectValues[5] = b;
}

// At the rest value ApplyScreenEffect returns early, so this switches the effect off while values
// 0 to 6 are kept.
void SceneRenderer::ResetEffectStrength() { effectValues[7] = kRestValue; }

void SceneRenderer::CreateOverlaySprite(Renderer* renderer, int32_t file_id) {
  // The old sprite goes before the new one is allocated; if that fails the scene has no overlay
  // and Render uses the full clear.
  if (overlaySprite != nullptr) {
    overlaySprite->ReleaseTexture();
    delete overlaySprite;
    overlaySprite = nullptr;
  }
  Sprite* sprite = new (std::nothrow) Sprite;
  if (sprite == nullptr) return;
  overlaySprite = sprite;
  sprite->depthTest = 1;
  // Read once, so a later change of the renderer's clear depth does not reach the sprite.
  sprite->depth = renderer->clearDepth;
  sprite->SetTexture(file_id, renderer);
  sprite->SetTexCoords(kRestValue, kRestValue, guest_data::kUnitValue, guest_data::kUnitValue);
  const int32_t* r = renderer->config.widescreen != 0 ? guest_data::kBackdropWideRect : guest_data::kBackdropNarrowRect;
  sprite->SetRect(r[0], r[1], r[2], r[3]);
}

void SceneRenderer::PrepareLevelMeshes(Renderer* renderer) {
  // The region table prepares its regions before the scene's own meshes.
  if (regionTable != nullptr) regionTable->PrepareRegions(renderer);
  for (int32_t i = 0; i < levelMeshCount; ++i) {
    levelMeshes[i]->PrepareGeometry(renderer);
    levelMeshes[i]->CreateRenderResources(renderer);
  }
}

bool SceneRenderer::IsVisible(const Drawable* d) {
  // All three conditions must hold. Opacity has to be above the rest value, so one equal to it, or
  // one that is not a number, hides the drawable.
  return d->visible != 0 && d->enabled != 0 && d->opacity > kRestValue;
}
