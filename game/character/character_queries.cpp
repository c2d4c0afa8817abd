/*
 * Answers short questions about a character's action, model, facing and side, mostly without
 * changing anything. The registry supplies the current action and its id, and the range and list
 * predicates are built on that id. A missing registry, model or opponent gives a neutral answer
 * instead of a failure, such as -1 for an id. The exceptions that act are the model loads, the
 * trail reset and the counter reset, which can also write to the opponent.
 */
#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/render/model/character_model.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

namespace {

// Ranges are compared as unsigned distances from their first id, so -1 (no action) is in none.
bool InRange(int32_t id, int32_t first, int32_t last) {
  // Both ends are included. For 86 to 106 the width is 20: id 106 gives 20 and is in, while id 85
  // gives -1, which as unsigned is far above 20.
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t candidate : ids) {
    if (id == candidate) return true;
  }
  return false;
}

}  // namespace

int32_t Character::GetCurrentActionId() const { return registry != nullptr ? registry->GetCurrentStateId() : -1; }

int32_t Character::GetActionStepCount() const {
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  return current != nullptr ? current->stepCount : 0;
}

float Character::GetCurrentActionSpeed() const {
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  return current != nullptr ? current->speed : guest_data::kUnitValue;
}

int32_t Character::GetCurrentActionVariant() const {
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  return current != nullptr ? current->variant : -1;
}

int32_t Character::FindAnimation(const char* name) const {
  return model != nullptr ? model->FindAnimation(name) : -1;
}

void Character::LoadModelData(const char* file_name) {
  ArchiveManager* archives = GetArchiveManager();
  // A missing archive manager or name still goes on to the id overload, as -1, so a character
  // model gets its Load call in either case.
  LoadModelData(archives != nullptr && file_name != nullptr ? archives->FindFile(file_name) : -1);
}

void Character::LoadModelData(int32_t file_id) {
  if (characterModel != nullptr) characterModel->Load(file_id);
}

void Character::ResetModelTrail() {
  if (characterModel != nullptr) characterModel->Reset();
}

// Commands above 3 do not depend on the facing. With facing 1 the values 0 to 3 stay as they are;
// with facing -1 they move on by two, so 0 and 2 swap and so do 1 and 3.
int32_t Character::MapCommandToFacing(int32_t n) const { return n > 3 ? n : (n - facing + 1) & 3; }

uint8_t Character::UsesSpecialModel() const {
  // A special model file the archives lack matches no character (a character without a model has -1 too).
  ArchiveManager* archives = GetArchiveManager();
  if (archives != nullptr && modelFileId != -1) {
    if (modelFileId == archives->FindFile(guest_data::kSpecialModelFileNames[0])) return 1;
    const LevelInfo* level = world != nullptr ? world->levelInfo : nullptr;
    // The second special file counts only on its one level; the first counts on any.
    if (modelFileId == archives->FindFile(guest_data::kSpecialModelFileNames[1]) && level != nullptr &&
        level->index == guest_data::kSpecialModelLevel) {
      return 1;
    }
  }
  // These two kinds count whatever model they have, even when there is no archive manager.
  return kind == 8 || kind == 9 ? 1 : 0;
}

uint8_t Character::IsOpposingSide(const Character* a, const Character* b) {
  // The product is negative only for opposite signs, so a side of 0 opposes nobody.
  return a != nullptr && b != nullptr && a->side * b->side < 0 ? 1 : 0;
}

uint8_t Character::IsFacingTowards(const Entity* other) const {
  // The offset to the other and the facing must have the same sign. At equal x the product is 0,
  // which does not count as facing it.
  return other != nullptr && WrappingMul(WrappingSub(other->x, x), facing) > 0 ? 1 : 0;
}

uint8_t Character::IsLevelWithTarget() const {
  // The division truncates towards zero, so any height difference smaller than one whole unit, up
  // or down, counts as level.
  return region != nullptr && WrappingSub(y, region->y) / 0x10000 == 0 ? 1 : 0;
}

uint8_t Character::IsFlag1OrInActions86To106() const {
  if ((actionFlags & 0x1) != 0) return 1;
  return InRange(GetCurrentActionId(), 86, 106) ? 1 : 0;
}

uint8_t Character::IsFlag1OrInActions42To46() const {
  const int32_t id = GetCurrentActionId();
  // These ids are ruled out before the flag is looked at, so flag 1 cannot bring them back in. In
  // the 86 to 106 check above, the flag alone is enough.
  if (id == 167 || InRange(id, 86, 106)) return 0;
  return (actionFlags & 0x1) != 0 || InRange(id, 42, 46) ? 1 : 0;
}

uint8_t Character::IsInActions20To28Or66To68() const {
  const int32_t id = GetCurrentActionId();
  return InRange(id, 20, 28) || InRange(id, 66, 68) ? 1 : 0;
}

uint8_t Character::IsInActions86To106() const { return InRange(GetCurrentActionId(), 86, 106) ? 1 : 0; }
uint8_t Character::IsInActions115To162() const { return InRange(GetCurrentActionId(), 115, 162) ? 1 : 0; }
uint8_t Character::IsInActions153To155() const { return InRange(GetCurrentActionId(), 153, 155) ? 1 : 0; }

uint8_t Character::IsInListedActionsA() const {
  return IsOneOf(GetCurrentActionId(), {30, 59, 65, 69, 74, 75, 82, 83, 84, 109, 110}) ? 1 : 0;
}

uint8_t Character::IsInStrikeAction() const {
  return IsOneOf(GetCurrentActionId(), {125, 130, 132, 134, 148}) ? 1 : 0;
}

uint8_t Character::IsInAction125WithArg375() const {
  // 0x3C000 is 3.75 in 16.16 fixed point, and the comparison is exact.
  return GetCurrentActionId() == 125 && exchangeArg == 0x3C000 ? 1 : 0;
}

uint8_t Character::WasInActions120To122() const { return InRange(previousAction, 120, 122) ? 1 : 0; }

void Character::ResetOpponentCounters(uint8_t leader) {
  exchangeLeader = leader;
  exchangeSteps = 0;
  opponentCounter = 0;
  exchangeState = 4;
  // Only a leader resets the opponent as well, taking the lead from it so that the two never both
  // lead after this call. With leader 0 the opponent keeps its state.
  if (leader != 0 && opponent != nullptr) {
    opponent->exchangeLeader = 0;
    opponent->exchangeSteps = 0;
    opponent->opponentCounter = 0;
    opponent->exchangeState = 4;
  }
}

// Returns 0 when behind, 1 when equal and 2 when ahead. A missing opponent counts as 0, so a
// counter of 0 then gives 1.
int32_t Character::CompareCounterWithOpponent() const {
  const int32_t other = opponent != nullptr ? opponent->opponentCounter : 0;
  if (opponentCounter < other) return 0;
  return opponentCounter == other ? 1 : 2;
}
