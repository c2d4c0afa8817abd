// The world's operations that read or steer the level's characters.

#include "game/character/character.h"
#include "game/data/input_binding.h"
#include "game/framework/guest_data.h"
#include "game/world/level.h"
#include "game/world/world.h"

namespace {

template <typename Visit>
void ForEachCharacter(Level* level, Visit visit) {
  if (level == nullptr) return;
  for (int32_t i = 0; i < level->entityCount; ++i) {
    Entity* entity = level->entities[i];
    if (entity != nullptr && entity->typeCode == kCharacterTypeCode) visit(static_cast<Character*>(entity));
  }
}

}  // namespace

Character* World::FindPlayerCharacter() {
  Character* found = nullptr;
  ForEachCharacter(level, [&](Character* c) {
    if (c->IsKind4()) found = c;  // the last in level order
  });
  if (found != nullptr) return found;
  ForEachCharacter(level, [&](Character* c) {
    if ((c->side == 0 || c->side == -1) && (found == nullptr || c->sideIndex > found->sideIndex)) found = c;
  });
  return found;
}

void World::LinkCharactersToControllers() {
  ForEachCharacter(level, [&](Character* c) {
    if (c->link() == nullptr) c->SetTimeOrLink(GetValueForCharacterMode(c));
  });
}

Controller* World::GetValueForCharacterMode(Character* character) {
  if (character == nullptr) return nullptr;
  if (character->IsKind4()) return inputBinding;
  if (character->IsKind6()) return specialAiController;
  if (character->HasSideIndex()) return aiController;
  return nullptr;
}

void World::DetachType3Characters() {
  ForEachCharacter(level, [](Character* c) { c->SetTimeOrLink(nullptr); });
}

void World::ResetTimeScale() { timeScale = guest_data::kUnitValue; }
