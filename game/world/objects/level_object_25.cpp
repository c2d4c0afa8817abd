/*
 * Starts a named animation while loading and then advances it by the scaled step time each update,
 * skipping hidden objects and those without a model.
 */
#include "game/world/objects/level_object_25.h"

#include <string>

#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/animated_model.h"

LevelObject25::LevelObject25(int32_t type_code, World* world)
    : ModelEntity(type_code, world), animationSpeed(guest_data::kDecorationSpeedDefault) {
  flags |= kEntityNearCameraOnly;
}

bool LevelObject25::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  std::string animation;
  if (!record_reader::ReadName(stream, &animation)) return false;
  uint32_t speed = 0, loop_word = 0, visible_word = 0;
  if (!record_reader::ReadWord(stream, &speed) || !record_reader::ReadWord(stream, &loop_word) ||
      !record_reader::ReadWord(stream, &visible_word))
    return false;
  // A record without a model is scenery that shows nothing.
  if (model != nullptr)
    model->PlayAnimation(model->FindAnimation(animation.c_str()), guest_data::kDecorationBlendTime, true);
  // Signed before the conversion, so a negative speed survives: the word 0xFFFF8000 is -32768, not
  // 4294934528.
  animationSpeed = static_cast<float>(static_cast<int32_t>(speed)) * guest_data::kDecorationFixedScale;
  loops = loop_word != 0 ? 1 : 0;
  visible = visible_word != 0 ? 1 : 0;
  return true;
}

void LevelObject25::Update() {
  if (visible != 0 && model != nullptr) {
    const float step_time = guest_data::kDecorationStepTime * animationSpeed;
    // Asks about the coming step before taking it, so a one-shot animation stops short of its end
    // instead of running past it; the render flag is then left alone too.
    if (loops != 0 || !model->IsAnimationFinished(step_time)) {
      model->Advance(step_time);
      flags |= kEntityRenderChanged;
    }
  }
  ApplyPendingFlags();
}
