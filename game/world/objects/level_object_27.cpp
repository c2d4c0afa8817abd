#include "game/world/objects/level_object_27.h"

#include "game/render/light.h"
#include "game/render/mesh/texture_set.h"

LevelObject26::LevelObject26(int32_t type_code, World* world) : MeshEntity(type_code, world) {
  flags = kEntityNearCameraOnly;
}

LevelObject26::~LevelObject26() {
  if (frames == nullptr) return;
  for (int32_t i = 0; i < frameCount; ++i) {
    if (frames[i] == nullptr) continue;
    frames[i]->Release();
    delete frames[i];
  }
  delete[] frames;
}

LevelObject27::LevelObject27(int32_t type_code, World* world) : LevelObject26(type_code, world) {}

LevelObject27::~LevelObject27() { delete ownedObject; }
