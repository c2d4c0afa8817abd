#pragma once
// The world's one camera, the level entity of type code 2: it follows an entity, keeps the region that
// entity stands in as its own region (the region that effects, sounds and near-camera updates test
// against), frames the view within that region with a decaying shake, and writes the view into the
// scene's view camera every drawn frame. Its box stays empty; x and y are the eased camera position.

#include <cstdint>

#include "game/world/entity.h"

struct ViewCamera;
struct Frame;

inline constexpr int32_t kCameraTypeCode = 2;

class Camera : public Entity {
 public:
  explicit Camera(World* world);
  // Frees the saved view.
  ~Camera() override;

  // Camera::SetTarget with (entity argument, mode).
  void Activate(intptr_t target, intptr_t mode, intptr_t unused) override;
  // Per step: the followed entity's region, the framing targets and the easing toward them, the shake.
  void Update() override;
  // Per drawn frame: Camera::UpdateView.
  void OnVisibilityChanged(Renderer* renderer) override { UpdateView(renderer); }
  // The region number for the region table, the scene's view (blended while a blend runs), the fade and
  // the renderer's flip flag.
  void UpdateView(Renderer* renderer);

  // Follows the entity in that mode from the next step on, jumping to it. Before the level's first step
  // it also restarts the fade-in, over 120 steps.
  void SetTarget(Entity* target, int32_t mode);
  // Replaces a running shake; its length is milliseconds x 60 / 1000 steps.
  void StartShake(int32_t sway_amplitude, int32_t sway_frequency, int32_t push_amplitude, int32_t push_frequency,
                  int32_t milliseconds);
  // A blend of that many steps from the scene view as it is now; nothing without a saved view.
  void BeginBlend(int32_t steps);
  bool IsBlending() const { return blendStep < blendLength; }
  Entity* followed() const { return followedEntity; }

  // Fields in order, after the entity.
  int32_t followMode = 0;
  int32_t regionNumber = -1;
  int32_t regionSelection = -1;
  Entity* followedEntity = nullptr;
  uint8_t snap = 0;
  ViewCamera* sceneView = nullptr;
  int32_t viewP = 0, viewQ = 0;
  int32_t pushOffset = 0;
  int32_t swayOffset = 0;
  int32_t swayAmplitude = 0, swayFrequency = 0;
  int32_t pushAmplitude = 0, pushFrequency = 0;
  int32_t shakeStep = 0;
  int32_t shakeLength = 0;
  float fieldOfViewFactor = 0.0f;
  float zoom = 0.0f;
  float deadZone = 0.0f;
  float edgeMargin = 0.0f;
  // EX1, EX2, EY1, EY2, LX1, LY1, LX2, LY2.
  float viewValues[8] = {};
  uint8_t previousLookAtValid = 0;
  float previousLookAt[3] = {};
  ViewCamera* savedView = nullptr;
  int32_t blendStep = 0;
  int32_t blendLength = 0;
  int32_t fadeCounter = 0;
  int32_t fadeLength = 0;
  Frame* frames[2] = {};
};
