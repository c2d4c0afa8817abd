#include "game/world/camera.h"

#include <new>

#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/renderer.h"
#include "game/render/view_camera.h"
#include "game/world/model_entity.h"
#include "game/world/world.h"

Camera::Camera(World* owner) : Entity(kCameraTypeCode, owner) {
  sceneView = owner != nullptr ? owner->GetSceneCamera() : nullptr;
  savedView = new (std::nothrow) ViewCamera();
  if (savedView != nullptr) savedView->Init();
  Engine* engine = GetEngineOrNull();
  if (const Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr) {
    // Words 9 to 12 of the chosen configuration entry.
    zoom = renderer->config.reserved[0];
    fieldOfViewFactor = renderer->config.reserved[1];
    deadZone = renderer->config.reserved[2];
    edgeMargin = renderer->config.reserved[3];
  }
  fadeLength = guest_data::kCameraInitialFadeLength;
  viewValues[0] = viewValues[1] = zoom * guest_data::kCameraEyeFactor;
  viewValues[2] = guest_data::kCameraEyeY1;
  viewValues[3] = guest_data::kCameraEyeY2;
  viewValues[4] = zoom * guest_data::kCameraLookFactorA;
  viewValues[5] = guest_data::kCameraLookY1;
  viewValues[6] = zoom * guest_data::kCameraLookFactorB;
  viewValues[7] = guest_data::kCameraLookY2;
}

Camera::~Camera() { delete savedView; }

void Camera::Activate(intptr_t target, intptr_t mode, intptr_t) {
  SetTarget(ArgumentEntity(target), static_cast<int32_t>(mode));
}

void Camera::SetTarget(Entity* target, int32_t mode) {
  followMode = mode;
  snap = 1;
  followedEntity = target;
  if (mode == 1) {
    auto* holder = dynamic_cast<ModelEntity*>(target);
    AnimatedModel* model = holder != nullptr ? holder->model : nullptr;
    for (int i = 0; i < 2; ++i)
      frames[i] = model != nullptr ? model->FindFrame(guest_data::kCameraFrameNames[i]) : nullptr;
  }
  if (world != nullptr && world->stepCount == 0) {
    fadeCounter = 0;
    fadeLength = 120;
  }
}

void Camera::StartShake(int32_t sway_amplitude, int32_t sway_frequency, int32_t push_amplitude,
                        int32_t push_frequency, int32_t milliseconds) {
  swayAmplitude = sway_amplitude;
  swayFrequency = sway_frequency;
  pushAmplitude = push_amplitude;
  pushFrequency = push_frequency;
  swayOffset = pushOffset = 0;
  shakeStep = 0;
  shakeLength = static_cast<int32_t>(int64_t{milliseconds} * 60 / 1000);
}

void Camera::BeginBlend(int32_t steps) {
  if (savedView == nullptr || sceneView == nullptr) return;
  *savedView = *sceneView;
  blendLength = steps;
  blendStep = 0;
}
