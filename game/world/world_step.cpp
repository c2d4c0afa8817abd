// The world's game step and its frame: the step's fixed order, the clocks, the slow-motion and focus
// screen effects, and what each frame hands to the scene and the renderer.
#include <algorithm>
#include <cmath>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/input_binding.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"

namespace {

// Serves both as the interval between presence updates and as the divisor that turns remaining
// steps into minutes, so the two change together; it amounts to 60 steps a second.
constexpr uint32_t kPresenceSteps = 3600;
// With 0x10000 as one unit, the listener sits at depth -15 and its distance is 25.
constexpr int32_t kListenerDepth = -0xF0000;
constexpr int32_t kListenerDistance = 0x190000;
// The player's (and opponent's) focus point is a quarter unit above the centre.
constexpr int32_t kFocusRaise = 0x4000;
// Steps the focus weight takes to climb from 0 to 1: the long ramp applies once the player is
// engaged, the short one while standing.
constexpr int32_t kEngagedRamp = 240;
constexpr int32_t kStandingRamp = 60;
constexpr int32_t kRegionLightCapacity = 32;
// Parameters of the renderer's main effect.
constexpr int kColourSet0 = 11, kColourSet1 = 9, kColourSet2 = 10;
constexpr int kBandCount = 36, kBandColours = 37, kBandStarts = 38, kBandInverse = 39, kBandLows = 40, kBandSpans = 41;

Engine* EngineOrNull() { return GetEngineOrNull(); }

SoundManager* EngineSound() {
  Engine* engine = EngineOrNull();
  return engine != nullptr ? engine->sound_manager() : nullptr;
}

Renderer* EngineRenderer() {
  Engine* engine = EngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

// The entity's centre raised by a quarter, in the world scale.
GfxVector3 FocusPoint(Entity* e) {
  // The sum wraps on overflow, where a plain signed addition would be undefined.
  int32_t cx = 0, cy = 0;
  e->GetCenter(&cx, &cy);
  return {IntToFloatScaleA(cx), IntToFloatScaleA(WrappingAdd(cy, kFocusRaise)), guest_data::kZero};
}

// Intensity scales the first three components and leaves the fourth alone: {0.5, 0.25, 1, 1} at
// intensity 2 becomes {1, 0.5, 2, 1}. The caller must have checked that renderer and mainEffect
// are not null.
void SetColourSet(Renderer* renderer, int parameter, const float colour[4], float intensity) {
  const float v[4] = {colour[0] * intensity, colour[1] * intensity, colour[2] * intensity, colour[3]};
  renderer->mainEffect->SetFloatArray(renderer->GetHandle(parameter), v, 4);
}

}  // namespace

// Runs one game step in a fixed order. The camera moves after the entities, so it sees where they
// now stand, and the sound listener and the handover of input then use the camera of this same
// step.
void World::Update() {
  if (level != nullptr) level->InteractEntities();
  NoteObjectsAtCharacters();
  if (inputBinding != nullptr) inputBinding->ReenableReleasedCodes();
  if (level != nullptr) level->UpdateEntities();
  if (camera != nullptr) {
    camera->Update();
    if (SoundManager* sound = EngineSound()) {
      const float position[3] = {FixedToFloat(camera->x), FixedToFloat(camera->y), FixedToFloat(kListenerDepth)};
      const float front[3] = {guest_data::kZero, guest_data::kZero, guest_data::kOne};
      sound->SetListener(position, front, FixedToFloat(kListenerDistance));
    }
  }

  // The player takes input only while the camera shows it; a link to another controller stays.
  if (player != nullptr) {
    // Compared with the current link below, this tells the player's own controller from a foreign
    // one: just an empty link is filled, and just the own link is taken away.
    Controller* own = GetValueForCharacterMode(player);
    if (camera != nullptr && camera->followedEntity == player && !camera->IsBlending()) {
      if (player->link() == nullptr) player->SetTimeOrLink(own);
    } else if (player->link() == own) {
      player->SetTimeOrLink(nullptr);
    }
  }

  UpdateEffects();
  UpdateFlashLights();
  UpdateTimeScaleEffect();
  if (scene != nullptr) scene->Update(guest_data::kSceneStepValue);

  // Zero means no countdown is running. At 1 this step brings it to 0 and turns the camera back to
  // the player; as the camera has already updated, its next update is the first to see the new
  // target.
  if (cameraFocusSteps > 0 && --cameraFocusSteps == 0 && camera != nullptr) camera->SetTarget(player, 0);

  ++stepCount;
  // Collects the steps since the last frame until Render takes them and starts again from zero.
  ++stepsSinceRender;
  if (levelClockRunning != 0 && stats != nullptr) ++stats->words[0];

  // stepCount has just been incremented, so counting from zero the first update comes at step
  // 3600, not at once.
  if (stepCount % kPresenceSteps == 0 && player != nullptr && player->IsKind4() != 0 && progress != nullptr &&
      levelInfo != nullptr) {
    // Whole minutes, rounded down: 7199 steps give 1.
    const uint32_t minutes = static_cast<uint32_t>(GetRemainingTime()) / kPresenceSteps;
    const uint32_t mode = static_cast<uint32_t>(progress->saved_slot);
    LiveServices::SetPresence(&levelInfo->index, &minutes, &mode);
  }

  // The handle is closed once the thread has cleared its running flag, then nulled so that later
  // steps don't close it again.
  if (achievementThreadRunning.load() == 0 && achievementThread != kSysNullHandle) {
    Sys_CloseHandle(achievementThread);
    achievementThread = kSysNullHandle;
  }
  // A failed achievement write is shown here, on the main thread, not from the thread itself.
  if (achievementWriteFailed.exchange(0) != 0) {
    ArchiveManager* archives = GetArchiveManager();
    GetLevelStateServices().PushOverlayScreen(archives->FindFile(guest_data::kAchievementErrorScreenName), -1);
  }
}

// Each step moves the smoothed scale by a fixed fraction of its gap to timeScale, so the effect
// fades in and out rather than switching. This runs before the scene check, so the smoothing goes
// on without a scene. Strength is 0 at normal speed and grows as the smoothed scale falls below 1.
void World::UpdateTimeScaleEffect() {
  smoothedTimeScale = std::fma(timeScale - smoothedTimeScale, guest_data::kSlowMotionSmoothing, smoothedTimeScale);
  const float strength = guest_data::kSlowMotionStrengthFactor * (guest_data::kOne - smoothedTimeScale);
  if (scene == nullptr) return;
  Renderer* renderer = EngineRenderer();
  if (strength < guest_data::kSlowMotionThreshold || player == nullptr || scene->viewCamera == nullptr ||
      renderer == nullptr) {
    scene->ResetEffectStrength();
    return;
  }
  const GfxVector3 point = FocusPoint(player);
  GfxMatrix view_projection;
  scene->viewCamera->GetViewProjection(&view_projection, renderer);
  GfxVector3 screen;
  GfxUtil_Vec3TransformCoord(&screen, &point, &view_projection);
  const float one = guest_data::kOne;
  const float a = guest_data::kSlowMotionWeightA;
  // Projected x and y run from -1 to 1 with y upwards, while screen positions run down from the
  // top left, hence the flipped y. With a factor of one half, the top left corner (-1, 1) becomes
  // (0, 0) and the middle (0.5, 0.5).
  scene->SetEffectValues01((screen.x + one) * guest_data::kSlowMotionScreenFactor,
                           (one - screen.y) * guest_data::kSlowMotionScreenFactor);
  // Two blends driven by strength: the first goes from weight A at strength 0 to weight B at 1,
  // the second from 1 down to weight A.
  scene->SetEffectValues45(std::fma(one - strength, a, strength * guest_data::kSlowMotionWeightB),
                           std::fma(strength, a, one - strength));
  scene->SetEffectValues23(one, guest_data::kSlowMotionSampleValue, 10);
  scene->SetEffectStrength(strength);
}

// Prepares a frame and must come before Draw, which reads the renderSteps taken here. Two game
// steps since the last frame give 2; a frame without a step gives 0, and the ramps and particles
// then stand still.
void World::Render(Renderer* renderer) {
  renderSteps = stepsSinceRender;
  stepsSinceRender = 0;
  if (level != nullptr) level->SyncRenderObjects(renderer);
  if (camera != nullptr) camera->OnVisibilityChanged(renderer);

  // Without levelInfo the count is 0, which is why the two light loops can read levelInfo
  // unchecked. The clamp also keeps the index inside the scene's light slots.
  const int32_t lights = levelInfo != nullptr ? std::clamp(levelInfo->lightCount, 0, kSceneLightCapacity) : 0;
  // Despite the call's name the result is an entity; its centre anchors the lights and the
  // backdrop.
  Entity* shown = GetCurrentRegion();
  if (shown != nullptr && scene != nullptr) {
    int32_t rx = 0, ry = 0;
    shown->GetCenter(&rx, &ry);
    const GfxVector3 at = {IntToFloatScaleA(rx), IntToFloatScaleA(ry), guest_data::kZero};
    scene->SetShadowLightCount(lights);
    for (int32_t i = 0; i < lights; ++i) {
      Light* light = scene->shadowLights[i];
      if (light == nullptr) continue;
      const float* offset = levelInfo->lightOffsets[i];
      // Position and aim both move with the entity, so the light keeps its direction and distance
      // wherever the entity goes.
      light->SetPosition({offset[0] + at.x, offset[1] + at.y, offset[2] + at.z});
      light->AimAt(at);
      light->SetRange(levelInfo->lightInnerRanges[i], levelInfo->lightOuterRanges[i]);
    }
    if (backdrop != nullptr) {
      const float* offset = levelInfo->backdropOffset;
      backdrop->SetLocation({at.x + offset[0], at.y + offset[1], at.z + offset[2]});
      const float scale = levelInfo->backdropScale;
      // Scale is written straight into the field, so the matrix has to be marked stale for the new
      // value to count.
      backdrop->scale = {scale, scale, scale * guest_data::kBackdropDepthFactor};
      backdrop->matrixValid = 0;
    }
  }
  if (renderer != nullptr) {
    for (int32_t i = 0; i < lights; ++i) renderer->sceneLightWords[i] = levelInfo->lightEffectIndices[i];
  }
  if (regionTable != nullptr && camera != nullptr &&
      regionTable->SelectRegion(renderer, camera->regionNumber, camera->regionSelection) != 0) {
    RegisterEffectEmitters();
  }
  UpdateFocusEffect(renderer);
}

// Turns the player's action and the opponent's position into a blend weight and a focus vector. On
// an early return the renderer keeps the values it had.
void World::UpdateFocusEffect(Renderer* renderer) {
  if (player == nullptr || renderer == nullptr || levelInfo == nullptr) return;
  bool up = false;
  if (player->IsInActions115To162() != 0) {
    engaged = 1;
    up = true;
  } else if (player->GetCurrentActionId() == 0 && engaged == 0) {
    up = true;
  }
  // Within this method engaged is cleared only when the ramp is put back to 0, so the limit
  // doesn't drop from 240 to 60 under a high ramp. Thirty steps weigh 0.5 while standing but 0.125
  // when engaged.
  const int32_t limit = engaged != 0 ? kEngagedRamp : kStandingRamp;
  if (up) {
    engageRamp = std::min(engageRamp + renderSteps, limit);
  } else {
    engageRamp -= renderSteps;
    // The test is strictly below zero: a ramp of 3 less 3 steps stops at 0 with engaged still set,
    // and the next falling frame with a step clears it. Until then action 0 cannot raise the ramp.
    if (engageRamp < 0) {
      engageRamp = 0;
      engaged = 0;
    }
  }
  const float weight = static_cast<float>(engageRamp) / static_cast<float>(limit);
  renderer->SetMaterialBlendWeight(std::clamp(weight, guest_data::kZero, guest_data::kOne));

  const GfxVector3 p = FocusPoint(player);
  GfxVector3 centre = p;
  float near_value = guest_data::kZero;
  // The opponent's last point is kept, so the focus stays between the two while engaged even after
  // the opponent pointer has gone null.
  if (player->opponent != nullptr || engaged != 0) {
    if (player->opponent != nullptr) {
      const GfxVector3 o = FocusPoint(player->opponent);
      opponentFocusPoint[0] = o.x;
      opponentFocusPoint[1] = o.y;
      opponentFocusPoint[2] = o.z;
    }
    centre = {(p.x + opponentFocusPoint[0]) * guest_data::kFocusHalf, (p.y + opponentFocusPoint[1]) * guest_data::kFocusHalf,
              (p.z + opponentFocusPoint[2]) * guest_data::kFocusHalf};
    // The centre lies halfway, so this is half the horizontal gap times the factor: points 4 apart
    // give 2 before scaling.
    const float distance = guest_data::kFocusNearFactor * std::fabs(centre.x - opponentFocusPoint[0]);
    // Two points in one column have no near band to fade: it stays off rather than infinite.
    if (levelInfo->focusNear > guest_data::kZero && distance > guest_data::kZero) near_value = guest_data::kOne / distance;
  } else if (levelInfo->focusNear > guest_data::kZero) {
    near_value = guest_data::kOne / levelInfo->focusNear;
  }
  // The band is passed as a reciprocal, with 0 for off: a far value of 20 becomes 0.05, and zero
  // or less switches it off without a division.
  const float far_value = levelInfo->focusFar > guest_data::kZero ? guest_data::kOne / levelInfo->focusFar : guest_data::kZero;
  const float vector[4] = {near_value, far_value, centre.x, centre.y};
  renderer->SetEffectVector(vector, levelInfo->focusSwitch != 0 ? levelInfo->focusStrength : guest_data::kOne);
}

// Returns 0 when the frame is skipped and 1 when it went through drawing. With skipDrawFrames at
// 2, the next two calls return at once and leave particles and lights untouched.
uint8_t World::Draw(Renderer* renderer) {
  if (skipDrawFrames > 0) {
    --skipDrawFrames;
    return 0;
  }
  ParticleEngine* batch = renderer != nullptr ? renderer->particleEngines[0] : nullptr;
  if (renderSteps != 0 && batch != nullptr)
    batch->Update(static_cast<float>(renderSteps) * guest_data::kParticleStepTime);
  // Has to precede the query below, so that the flash lights are in the region when its lights are
  // listed.
  AddActiveFlashLightsToRegion();
  int32_t count = 0;
  Light* list[kRegionLightCapacity];
  // An index of -1 stands for no current region, and the scene is then not told of visible
  // drawables.
  const int32_t current = regionTable != nullptr ? regionTable->GetCurrentRegionLights(&count, list, kRegionLightCapacity) : -1;

  const LevelInfo* info = levelInfo;
  if (renderer != nullptr && renderer->mainEffect != nullptr && info != nullptr) {
    if (info->lightCount >= 1) {
      SetColourSet(renderer, kColourSet0, info->ambientColour, info->ambientIntensity);
      SetColourSet(renderer, kColourSet1, info->lightColours[0], info->lightIntensities[0]);
    }
    if (info->lightCount >= 2) SetColourSet(renderer, kColourSet2, info->lightColours[1], info->lightIntensities[1]);
    const int32_t bands = std::clamp(info->bandCount, 0, kLevelBandSlots);
    // Sent even when it is 0, so a level without bands doesn't inherit the count of an earlier
    // one.
    renderer->mainEffect->SetInt(renderer->GetHandle(kBandCount), bands);
    if (bands > 0) {
      float inverse[kLevelBandSlots] = {};
      float spans[kLevelBandSlots] = {};
      for (int32_t j = 0; j < bands; ++j) {
        // The length is inverted once here: a band from 10 to 30 gives 0.05, and lows and highs of
        // 0.2 and 0.8 give a span of 0.6. Slots past the count stay 0.
        inverse[j] = guest_data::kOne / (info->bandEnds[j] - info->bandStarts[j]);
        spans[j] = info->bandHighs[j] - info->bandLows[j];
      }
      // Holds only for this scene's rendering; it is put back to 0 after scene->Render.
      renderer->bandSwitch = 1;
      renderer->mainEffect->SetFloatArray(renderer->GetHandle(kBandColours), &info->bandColours[0][0], 16);
      renderer->mainEffect->SetFloatArray(renderer->GetHandle(kBandStarts), info->bandStarts, 4);
      renderer->mainEffect->SetFloatArray(renderer->GetHandle(kBandInverse), inverse, 4);
      renderer->mainEffect->SetFloatArray(renderer->GetHandle(kBandLows), info->bandLows, 4);
      renderer->mainEffect->SetFloatArray(renderer->GetHandle(kBandSpans), spans, 4);
    }
  }
  if (current != -1 && scene != nullptr) scene->NotifyVisibleDrawables(count, list, current);
  if (scene != nullptr) scene->Render(renderer);
  if (renderer != nullptr) renderer->bandSwitch = 0;
  return 1;
}

void World::RefreshRegionTable() {
  // Passes -1 for both region number and selection, and ignores the result, so unlike Render it
  // registers no emitters.
  if (regionTable != nullptr) regionTable->SelectRegion(EngineRenderer(), -1, -1);
}
