/*
 * Keeps the light's colour as read and rebuilds the negated one from it at every update, so
 * outside changes last at most until the next.
 */
#include "game/world/objects/level_object_28.h"

#include "game/render/light.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

void NegateColour(Light* light) {
  // The fourth component keeps its sign.
  for (int i = 0; i < 3; ++i) light->colour[i] = -light->colour[i];
}

}  // namespace

LevelObject28::~LevelObject28() {
  DropObjectLight(light);
  light = nullptr;
}

bool LevelObject28::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  if (!ReadObjectLight(stream, *this, &light)) return false;
  // A record may hold no light; the base fields then stay unset, which is why later uses test the
  // pointer first.
  if (light == nullptr) return true;
  for (int i = 0; i < 4; ++i) baseColour[i] = light->colour[i];
  baseOuterRange = light->outerRange;
  baseInnerRange = light->innerRange;
  NegateColour(light);
  PlaceLightAtEntity(light, *this);
  return true;
}

void LevelObject28::ResolveLinks() {
  ResolveLink();
  if (light != nullptr && world != nullptr) world->AddLightToRegions(light);
}

void LevelObject28::Update() {
  if (light != nullptr) {
    for (int i = 0; i < 4; ++i) light->colour[i] = baseColour[i];
    NegateColour(light);
    light->SetRange(baseOuterRange, baseInnerRange);
  }
  ApplyPendingFlags();
}
