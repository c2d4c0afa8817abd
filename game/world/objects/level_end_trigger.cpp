/*
 * Names the entity from guest data at construction and turns being switched on into the player
 * completing the level.
 */
#include "game/world/objects/level_end_trigger.h"

#include <algorithm>
#include <cstring>

#include "game/character/character.h"
#include "game/data/data_support.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"

char* NewTriggerName(const char* text) {
  char* out = new char[5]();
  // Caps the copy at 4 of the 5 zeroed bytes, so the name stays terminated: "abcdef" becomes
  // "abcd".
  std::memcpy(out, text, std::min<size_t>(std::strlen(text), 4));
  return out;
}

LevelEndTrigger::LevelEndTrigger(World* owner) : Entity(kLevelEndTriggerTypeCode, owner) {
  name = NewTriggerName(guest_data::kLevelEndTriggerName);
}

void LevelEndTrigger::SetOn(uint8_t on) {
  if (on == 0) return;
  // A level need not hold a player.
  Character* player = world != nullptr ? world->player : nullptr;
  if (player == nullptr) {
    DataLog("LevelEndTrigger: switched on in a level without a player; nothing ends");
    return;
  }
  player->CompleteLevel(0);
}
