// The world's operations that read or steer the level's characters.

#include "game/character/character.h"
#include "game/data/input_binding.h"
#include "game/framework/guest_data.h"
#include "game/world/level.h"
#include "game/world/world.h"

namespace {

// The type code is checked before the cast, so visit receives only real characters. Null entries
// are skipped and a null level visits nothing.
template <typename Visit>
void ForEachCharacter(Level* level, Visit visit) {
  if (level == nullptr) return;
  for (int32_t i = 0; i < level->entityCount; ++i) {
    Entity* entity = level->entities[i];
    if (entity != nullptr && entity->typeCode == kCharacterTypeCode) visit(static_cast<Character*>(entity));
  }
}

}  // namespace

// Works in two passes. A kind-4 character wins outright; only without one does the second pass
// take the highest sideIndex on side 0 or -1. With indices 2, 5 and 5 the first 5 is kept, since
// the comparison is strict.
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
    // A link that is already set is kept, so a repeated call fills in only the characters that
    // have none.
    if (c->link() == nullptr) c->SetTimeOrLink(GetValueForCharacterMode(c));
  });
}

// The order of the tests decides which controller a character gets when more than one holds: kind
// 4 before kind 6, and both before a side index.
Controller* World::GetValueForCharacterMode(Character* character) {
  if (character == nullptr) return nullptr;
  if (character->IsKind4()) return inputBinding;
  if (character->IsKind6()) return specialAiController;
  if (character->HasSideIndex()) return aiController;
  return nullptr;
}

// Clears every character's link, after which LinkCharactersToControllers chooses a controller for
// each again.
void World::DetachType3Characters() {
  ForEachCharacter(level, [](Character* c) { c->SetTimeOrLink(nullptr); });
}

void World::NoteObjectsAtCharacters() {
  if (level == nullptr) return;
  constexpr uint32_t kInitiator = kEntityInteractionTarget | kEntityInteractionInitiator;
  ForEachCharacter(level, [&](Character* c) {
    // The noting character needs both flags, while the noted entity needs only the target flag.
    // Two overlapping characters with both flags therefore note each other.
    if ((c->flags & kInitiator) != kInitiator) return;
    int32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    c->GetBox(&cx0, &cx1, &cy0, &cy1);
    for (int32_t i = 0; i < level->entityCount; ++i) {
      Entity* e = level->entities[i];
      if (e == c || (e->flags & kEntityInteractionTarget) == 0) continue;
      int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      e->GetBox(&x0, &x1, &y0, &y1);
      // Touching edges count, as in the entities' own touch test.
      if (cy0 <= y1 && y0 <= cy1 && x0 <= cx1 && cx0 <= x1) c->NoteObject(e);
    }
  });
}

void World::ResetTimeScale() { timeScale = guest_data::kUnitValue; }
