#pragma once
// Characters in the object world (its effect and flash-light pools, sounds, regions and camera) that may
// carry the runner model, for the routines, hooks and render sync that reach past the character: model
// frames, pooled effects and lights, sound slots and the world's counters.

#include <gtest/gtest.h>

#include <cstdio>

#include "game/framework/engine.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/render/model_resource.h"
#include "tests/game/world/objects/object_world.h"
#include "tests/support/character_files.h"

namespace object_test {

class CharacterWorldTest : public ObjectWorldTest {
 protected:
  void AddFiles(archive_builder::ArchiveBuilder& b) const override {
    for (const auto& [name, bytes] : character_files::RunnerModelFiles()) b.Add(name, bytes, archive_builder::kStored, 7);
  }
  // A new instance of the runner model, its resource prepared as the background loader leaves it. Its
  // frames: Hand and Attach (the attachment frames), Head (the kind frame of kind 4).
  AnimatedModel* Runner() {
    const int32_t id = Id(character_files::kRunnerModelName);
    if (!runner_prepared_) {
      ModelResource* resource = AcquireModel(manager_, id, __FILE__, __LINE__, renderer_);
      EXPECT_NE(resource, nullptr);
      if (resource != nullptr) resource->Prepare(renderer_);
      runner_prepared_ = true;
    }
    return world_->CreateModelObject(id);
  }
  // A drawable the scene owns, to stand for an attachment or the flash object.
  Drawable* SceneDrawable() { return world_->CreateModelObject(Id(object_files::kSlabModelName)); }
  // Light `slot` of the flash-light pool: where it was last put.
  const GfxVector3& LightAt(int32_t slot) const { return world_->flashes[slot]->light->position; }
  const float* EffectAt(int32_t slot) const { return world_->effects[slot]->position; }
  // How many times the cues of the sound number were stopped so far.
  int Stops(int32_t sound) {
    sound_test::Drain(sound_->audio_thread());
    char name[16];
    std::snprintf(name, sizeof name, "sound_%03d", sound);
    int stops = 0;
    for (const auto& cue : sdk::audio::control::Cues())
      if (cue.name == name) stops += cue.stop_calls;
    return stops;
  }
  // The two pools idle again.
  void ClearPools() {
    for (int32_t i = 0; i < world_->effectCount; ++i) world_->effectTimers[i] = 0;
    for (int32_t i = 0; i < world_->flashCount; ++i) world_->flashTimers[i] = -1;
  }

  bool runner_prepared_ = false;
};

// 16.16 of a decimal value, truncated toward zero.
inline int32_t Fx(double v) { return static_cast<int32_t>(v * 65536.0); }

}  // namespace object_test
