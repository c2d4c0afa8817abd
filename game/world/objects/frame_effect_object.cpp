/*
 * Gives a static mesh a point effect in place of one of its frames, and passes that effect to the
 * scene. Read attaches it once the mesh record is in; HandEffectToScene later moves ownership, and
 * the flag it sets tells the destructor who frees the effect.
 */
#include "game/world/objects/frame_effect_object.h"

#include <new>

#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/static_model.h"
#include "game/render/scene/scene_renderer.h"
#include "game/world/objects/frame_effect.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"

namespace {

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

}  // namespace

FrameEffectObject::~FrameEffectObject() {
  // The pointer stays set after the hand-over, so the flag, not the pointer, decides.
  if (!effectInScene_) delete effect;
}

bool FrameEffectObject::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  AttachEffect();
  return true;
}

void FrameEffectObject::AttachEffect() {
  Renderer* renderer = EngineRenderer();
  OnVisibilityChanged(renderer);
  auto* model = dynamic_cast<StaticModel*>(mesh);
  if (model == nullptr) return;
  model->OnMatrixUpdated();
  auto* frame = static_cast<Frame*>(GfxUtil_FrameFind(model->frameRoot, guest_data::kFrameEffectFrameName));
  if (frame == nullptr) return;
  effect = new (std::nothrow) FrameEffect;
  if (effect == nullptr) return;
  effect->Init(renderer, frame, -1, elementCount, effectFlag,
               effectStyle == 1 ? guest_data::kFrameEffectSettingObject : guest_data::kFrameEffectSettingGate);
  // The effect draws in the frame's place.
  frame->visible = 0;
}

void FrameEffectObject::HandEffectToScene(SceneRenderer* scene) {
  // A second call does nothing, so the scene cannot be given the same effect twice.
  if (effect == nullptr || effectInScene_ || scene == nullptr) return;
  // A scene that is full keeps what it refuses too.
  scene->AddDrawable(effect);
  effectInScene_ = true;
}
