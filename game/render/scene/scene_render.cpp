// The scene's frame: surface passes, shadow captures, one reflection pass per visible level mesh of the
// current region, the tiled main view and the scene's screen effect.

#include "game/framework/guest_data.h"
#include "game/render/effects/effect_library.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_region_table.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/sprite.h"
#include "game/render/view_camera.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

constexpr uint32_t kMainClearAll = 0x3F;
// Leaves out the low four bits of 0x3F; used when an overlay sprite will fill the background.
constexpr uint32_t kMainClearBehindBackdrop = 0x30;
constexpr uint32_t kMainClearColour = 0xFF000000;

}  // namespace

// Draws one frame. The lists are collected once, then sorted and drawn for each shadow light, each
// reflection and the main view. Captures and reflections come first because the main view uses
// their textures. Without a camera the call returns before touching the device.
void SceneRenderer::Render(Renderer* renderer) {
  if (viewCamera == nullptr) {
    DbgPrint("SceneRenderer: the scene has no camera; nothing is drawn");
    return;
  }
  // The clamped count is taken once and used for the whole frame, so the captures and the
  // parameters applied later agree.
  const int32_t lights = ActiveShadowLights();
  CollectDrawables(renderer);

  // Surface passes of the current region's level meshes, then of its special meshes.
  LevelMesh* const* special = nullptr;
  int32_t special_count = 0;
  for (int32_t i = 0; i < levelMeshCount; ++i)
    if (IsCurrentMesh(i) && IsVisible(levelMeshes[i]))
      levelMeshes[i]->DrawSurfacePass(renderer, guest_data::kSurfacePassArgument);
  SpecialMeshes(&special, &special_count);
  for (int32_t i = 0; i < special_count; ++i)
    if (special[i] != nullptr) special[i]->DrawSurfacePass(renderer, guest_data::kSurfacePassArgument);

  renderer->materialLightCount = static_cast<uint32_t>(lights);

  // Shadow captures; with the material flag on, the capture textures are bound as they are.
  if (renderer->materialFlagEnable != 0) {
    renderer->ApplySharedTexture(0);
    renderer->ApplySharedTexture(1);
  } else {
    if (lights >= 1) DrawShadowLight(renderer, 0);
    // With one light only slot 0 is captured, and slot 1 gets its shared texture instead.
    if (lights >= 2)
      DrawShadowLight(renderer, 1);
    else
      renderer->ApplySharedTexture(1);
  }

  // Reflections.
  const GfxVector3 eye = viewCamera->eye;
  // Set for the reflections alone and cleared before the main view, which must not draw with it.
  renderer->materialOverride = 1;
  for (int32_t i = 0; i < levelMeshCount; ++i)
    if (IsCurrentMesh(i) && IsVisible(levelMeshes[i])) DrawReflection(renderer, levelMeshes[i], eye);
  SpecialMeshes(&special, &special_count);
  for (int32_t i = 0; i < special_count; ++i)
    if (special[i] != nullptr) DrawReflection(renderer, special[i], eye);
  renderer->materialOverride = 0;

  // The main view, tiled.
  viewCamera->Apply(renderer);
  for (int32_t i = 0; i < lights; ++i)
    if (shadowLights[i] != nullptr) shadowLights[i]->ApplyShadowParameters(renderer);
  // The lists are still in the order of the last shadow light or reflection, so they are sorted
  // again for the main camera.
  SortDrawLists(renderer);
  // Runs before BeginScene and so clears the targets bound at this point, not the tile surfaces.
  Gfx_Clear(renderer->mainDevice, 0, nullptr, overlaySprite == nullptr ? kMainClearAll : kMainClearBehindBackdrop,
            kMainClearColour, renderer->clearDepth, guest_data::kSceneStencilClear);
  renderer->BeginScene(1);
  renderer->SetPass(kPassOpaque);
  DrawListA(renderer, kAllPassMask);
  // The sprite lies at the clear depth with depth testing on, so it can follow list A without
  // covering it. It has to precede list B, whose drawables blend over it.
  if (overlaySprite != nullptr) overlaySprite->Draw(renderer, nullptr);
  renderer->FinishCapturePass();
  renderer->SetPass(kPassBlended);
  DrawListB(renderer, kAllPassMask);
  renderer->FinishCapturePass();
  renderer->EndScene(sceneScreenPassIndex);

  // Comes after EndScene because it reads back the finished picture as its source.
  ApplyScreenEffect(renderer);
}

// Draws one capture in two phases: both lists under the first kind, then list B again under the
// second. A missing light leaves the slot without a new capture.
void SceneRenderer::DrawShadowLight(Renderer* renderer, int32_t slot) {
  Light* light = shadowLights[slot];
  if (light == nullptr) return;
  const uint32_t depth_kind = slot == 0 ? kPassShadowDepth1 : kPassShadowDepth2;
  renderer->SetPass(depth_kind);
  light->ApplyAsCamera(renderer);
  // Sorted after the light has become the camera, so that the order fits the light's view.
  SortDrawLists(renderer);
  light->ApplyShadowParameters(renderer);
  DrawListA(renderer, kShadowPassMask);
  DrawListB(renderer, kShadowPassMask);
  // Only resets the pass kind here; the same call after the second phase converts the depth and
  // restores the targets.
  renderer->FinishCapturePass();
  // Relies on the second kind directly following the first: 1 leads to 2 and 3 to 4.
  renderer->SetPass(depth_kind + 1);
  DrawListB(renderer, kShadowPassMask);
  renderer->FinishCapturePass();
}

void SceneRenderer::DrawReflection(Renderer* renderer, LevelMesh* mesh, const GfxVector3& eye) {
  renderer->SetPass(kPassReflection);
  // With 0 the scene is not tiled, so the matching EndScene draws no screen pass and restores no
  // targets.
  renderer->BeginScene(0);
  mesh->FitPlaneView(eye);
  mesh->BeginReflection(renderer);
  // Has to follow the mesh's view setup above, or the lists would keep the order of the previous
  // view.
  SortDrawLists(renderer);
  DrawListA(renderer, kAllPassMask);
  if (overlaySprite != nullptr) overlaySprite->Draw(renderer, nullptr);
  DrawListB(renderer, kAllPassMask);
  mesh->EndReflection(renderer);
  renderer->EndScene(-1);
  renderer->FinishCapturePass();
}

void SceneRenderer::ApplyScreenEffect(Renderer* renderer) {
  // Written as a negation so that a strength that is not a number also skips the effect.
  if (!(effectValues[7] > guest_data::kRestValue)) return;
  if (renderer->effectLibrary != nullptr)
    for (int32_t p = 0; p < 8; ++p) renderer->effectLibrary->SetStepOverride(sceneEffectIndex, 0, p, effectValues[p]);
  // Without a library the picture is still resolved, but no effect is drawn.
  renderer->ApplyScreenEffect(sceneEffectIndex);
}
