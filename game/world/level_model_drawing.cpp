// The level's frame-effect objects hand their effects to the scene; kept apart from the level's
// container code so that the readers of the level files build without the drawing.
#include "game/world/level.h"
#include "game/world/objects/frame_effect_object.h"
#include "game/world/objects/reflection_gate.h"

void Level::DrawModelTypes(SceneRenderer* scene) {
  for (int32_t code : {kFrameEffectObjectTypeCode, kReflectionGateTypeCode, kFrameEffectObjectTypeCodeB})
    DrawModelList(scene, code);
}

void Level::DrawModelList(SceneRenderer* scene, int32_t type_code) {
  if (typeLists[type_code] == nullptr) return;
  for (int32_t i = 0; i < typeCounts[type_code]; ++i) {
    if (auto* object = dynamic_cast<FrameEffectObject*>(typeLists[type_code][i])) object->HandEffectToScene(scene);
  }
}

