#pragma once
// The level objects of type codes 26 and 27: a mesh entity with a cycle of texture sets, and one that also
// owns one more object (its light). Their records, frame cycle and light are the front end's decoration
// code; what is here is their shape, construction and destruction, so that what they own is released.

#include <cstdint>

#include "game/world/mesh_entity.h"

class Light;
struct TextureSet;

class LevelObject26 : public MeshEntity {
 public:
  LevelObject26(int32_t type_code, World* world);
  // Releases and frees every texture set of the array, then the array.
  ~LevelObject26() override;

  int32_t frameRate = 0;  // the word cleared at construction
  int32_t frameCount = 0;
  TextureSet** frames = nullptr;  // owned; frameCount entries, null ones allowed
};

class LevelObject27 : public LevelObject26 {
 public:
  LevelObject27(int32_t type_code, World* world);
  ~LevelObject27() override;

  int32_t extraWord = 0;
  // Owned (the object's light); destroyed through its own virtual destructor.
  Light* ownedObject = nullptr;
};
