/*
 * Runs a camera shot around a model entity that the camera follows. Read collects the settings,
 * ResolveLinks finds the target and starts a shot marked as on, and SetOn plays the animation and
 * takes the camera. Update then follows the target and ends the shot once the camera has moved to
 * something else.
 */
#include "game/world/objects/camera_shot_object.h"

#include <cstring>
#include <string>

#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/animated_model.h"
#include "game/world/camera.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

CameraShotObject::~CameraShotObject() { delete[] targetName; }

bool CameraShotObject::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  uint32_t on_word = 0;
  if (!record_reader::ReadWord(stream, &on_word)) return false;
  // Only a mark for ResolveLinks at this point: the shot cannot start before its target can be
  // found.
  if (on_word != 0) visible = 1;
  std::string animation_name, target_text;
  if (!record_reader::ReadName(stream, &animation_name) || !record_reader::ReadName(stream, &target_text)) return false;
  if (model != nullptr) animation = model->FindAnimation(animation_name.c_str());
  // Frees the name of an earlier read before the new copy replaces it.
  delete[] targetName;
  targetName = new char[target_text.size() + 1];
  std::memcpy(targetName, target_text.c_str(), target_text.size() + 1);
  uint32_t focus = 0, blend_in = 0, blend_out = 0;
  if (!record_reader::ReadWord(stream, &focus) || !record_reader::ReadWord(stream, &blend_in) ||
      !record_reader::ReadWord(stream, &blend_out))
    return false;
  focusSteps = RecordTimeToSteps(static_cast<int32_t>(focus));
  blendInSteps = RecordTimeToSteps(static_cast<int32_t>(blend_in));
  blendOutSteps = RecordTimeToSteps(static_cast<int32_t>(blend_out));
  return true;
}

void CameraShotObject::ResolveLinks() {
  ResolveLink();
  if (targetName != nullptr && targetName[0] != '\0' && world != nullptr) target = world->FindEntityByName(targetName);
  // SetOn starts a shot only from the hidden state, so the mark is cleared first; otherwise the
  // call would leave the camera where it is.
  if (visible == 1) {
    visible = 0;
    SetOn(1);
  }
}

void CameraShotObject::SetOn(uint8_t on) {
  // Switching on a shot that is already visible does not restart it.
  if (on != 0 && visible == 0 && world != nullptr) {
    if (animation != -1 && model != nullptr) model->PlayAnimation(animation, guest_data::kCameraShotBlendTime, true);
    // The focus time is handed over as the world's duration, which converts it again: the levels were
    // made against the double conversion.
    world->FocusCameraOn(this, animation != -1 ? 1 : 0, focusSteps, blendInSteps);
  }
  SetVisible(on);
}

void CameraShotObject::Update() {
  if (visible == 1 && world != nullptr) {
    // The shot sits on its target, so the camera following the shot follows the target's movement.
    if (target != nullptr) {
      x = target->x;
      y = target->y;
      z = target->z;
    }
    if (model != nullptr) {
      if (model->IsAnimationFinished(guest_data::kObjectFrameTime)) {
        // With a focus time of -1 the end of the animation sends the camera back to the player.
        if (focusSteps == -1) world->FocusCameraOnPlayer(blendOutSteps);
      } else {
        model->Advance(guest_data::kObjectFrameTime);
      }
    }
    // Losing the camera, for whatever reason, switches the shot off.
    if (world->camera == nullptr || world->camera->followed() != this) SetOn(0);
  }
  ApplyPendingFlags();
  flags |= kEntityRenderChanged;
}

void CameraShotObject::SyncRender(Renderer*) {
  SyncRenderObjects();
  if (model != nullptr) model->UpdateFrameBindings();
}
