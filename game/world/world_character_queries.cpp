// The world's services that read character fields: characters by kind and side, the opponent candidate,
// the objects a character faces, the camera back on the player and the companion's set-up.
#include <cstdlib>

#include "game/character/character.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/plate_switch.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kType16Code = 16;
constexpr int32_t kType21Code = 21;
constexpr int32_t kCompanionKind = 14;
constexpr int32_t kHiddenAction = 189;
constexpr uint32_t kCompanionRecordCapacity = 0x8000;

// A null level counts as 0, so loops bounded by this count end before TypeCharacter, which reads
// the level without a check.
int32_t TypeCount(const Level* level, int32_t code) { return level != nullptr ? level->typeCounts[code] : 0; }

Character* TypeCharacter(const Level* level, int32_t i) {
  return static_cast<Character*>(level->typeLists[kCharacterTypeCode][i]);
}

bool IsAliveAndVisible(const Character* c) { return c->health > 0 && c->visible != 0; }

// Whether a type-16 object counts: a closed plate that is visible and whose target is engaged.
bool IsFaceablePlate(Entity* o) {
  // The cast lets the plate's own methods be called; an object that is no PlateSwitch gives null
  // and fails the first test.
  auto* plate = dynamic_cast<PlateSwitch*>(o);
  return plate != nullptr && plate->IsClosedPlate() != 0 && o->visible != 0 && plate->IsTargetEngaged() != 0;
}

// The nearest object of the list that the character faces in its region and row; best distance -1 and
// null when none.
Entity* FindNearestFacedObject(Character* character, int32_t* distance_out, Entity** list, int32_t count) {
  Entity* best = nullptr;
  int64_t best_distance = -1;
  for (int32_t i = 0; i < count; ++i) {
    Entity* o = list[i];
    // A type-21 object passes on its code alone. A type-16 object must also pass IsFaceablePlate,
    // and an object with another code is skipped.
    if (o->typeCode != kType21Code && !(o->typeCode == kType16Code && IsFaceablePlate(o))) continue;
    if (o->region != character->region || !character->IsAlignedWith(*o) || character->IsFacingTowards(o) == 0)
      continue;
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    o->GetBox(&x0, &x1, &y0, &y1);
    // The distance runs from the character's x to the box edge on its side. Facing 1 at x 1000, a
    // box from 1500 to 1800 gives 500; with another facing, a box from 200 to 600 gives 400. The
    // subtraction is done in 64 bits so that far apart coordinates cannot overflow.
    const int64_t d = character->facing == 1 ? int64_t{x0} - character->x : int64_t{character->x} - x1;
    // The value -1 means no object has been taken yet. Of two objects at the same positive
    // distance the earlier in the list stays.
    if (best_distance == -1 || d < best_distance) {
      best = o;
      best_distance = d;
    }
  }
  *distance_out = static_cast<int32_t>(best_distance);
  return best;
}

}  // namespace

// Scans the full entity list in level order and returns the first match. The type code is tested
// before the cast, because kind exists only on characters.
Character* World::FindCharacterOfKind(int32_t kind) const {
  if (level == nullptr) return nullptr;
  for (int32_t i = 0; i < level->entityCount; ++i) {
    Entity* e = level->entities[i];
    if (e->typeCode == kCharacterTypeCode && static_cast<Character*>(e)->kind == kind) return static_cast<Character*>(e);
  }
  return nullptr;
}

// Returns the first match in list order, not the nearest. Row and facing are not tested here,
// unlike in GetOpponentCandidate, so the result may stand behind the character or in another row.
Character* World::FindOpposingType3Character(Character* character) const {
  if (character == nullptr) return nullptr;
  for (int32_t i = 0; i < TypeCount(level, kCharacterTypeCode); ++i) {
    Character* c = TypeCharacter(level, i);
    if (Character::IsOpposingSide(character, c) != 0 && c->region == character->region && IsAliveAndVisible(c))
      return c;
  }
  return nullptr;
}

// Searches no list: the only candidate is the character's current contact, which must pass each
// test. A null character leaves c null, so the first test ends the condition before character is
// read.
Character* World::GetOpponentCandidate(Character* character) const {
  Character* c = character != nullptr ? character->contact : nullptr;
  if (c == nullptr || Character::IsOpposingSide(character, c) == 0 || c->region != character->region ||
      !character->IsAlignedWith(*c) || character->IsFacingTowards(c) == 0 || !IsAliveAndVisible(c))
    return nullptr;
  return c;
}

// Having no player also gives 1, so a result of 0 proves that a player exists and is of kind 4.
uint8_t World::IsPlayerNotKind4() const { return player == nullptr || player->IsKind4() == 0 ? 1 : 0; }

// Searches both lists and keeps the nearer result. The distance is -1 when nothing is found.
Entity* World::QueryType21And16Objects(Character* character, int32_t* distance) {
  int32_t da = -1, db = -1;
  Entity* a = nullptr;
  Entity* b = nullptr;
  if (character != nullptr && level != nullptr) {
    a = FindNearestFacedObject(character, &da, level->typeLists[kType21Code], level->typeCounts[kType21Code]);
    b = FindNearestFacedObject(character, &db, level->typeLists[kType16Code], level->typeCounts[kType16Code]);
  }
  Entity* result = a;
  int32_t d = da;
  // Type 21 wins a tie: with da 300 and db 300 the result is a, with db 200 it is b. The null
  // tests come first because a distance means nothing without its object.
  if (a == nullptr || (b != nullptr && db < da)) {
    result = b;
    d = db;
  }
  if (distance != nullptr) *distance = result != nullptr ? d : -1;
  return result;
}

// Passes the player on even when it is null. Unlike FocusCameraOn it leaves cameraFocusSteps as it
// was.
void World::FocusCameraOnPlayer(int32_t blend_steps) {
  if (camera == nullptr) return;
  if (blend_steps > 0) camera->BeginBlend(blend_steps);
  camera->SetTarget(player, 0);
}

void World::SetUpCompanion() {
  Character* companion = FindCharacterOfKind(kCompanionKind);
  // With a carried-over stream (the player's recording of the level) the companion replays it.
  if (companion != nullptr) {
    if (carryStream != nullptr) {
      companion->AttachStreamController(carryStream);
    } else {
      // With nothing to replay the companion is switched off, hidden and put into the hidden
      // action, but it stays in the level's list and FindCharacterOfKind still finds it.
      companion->SetOn(0);
      companion->SetShown(0);
      companion->RequestAction(kHiddenAction);
    }
  }
  // This does not depend on a companion being present, so the player gets its state of 0x8000
  // capacity in a level without one too.
  if (player != nullptr) player->CreateAuxState(kCompanionRecordCapacity);
}
