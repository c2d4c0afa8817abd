#pragma once
// The invisible entity of type code 34 that every level gets after its camera: a command list finds it by
// its fixed name and switches it on to finish the level for the player.

#include <cstdint>

#include "game/world/entity.h"

inline constexpr int32_t kLevelEndTriggerTypeCode = 34;

class LevelEndTrigger : public Entity {
 public:
  explicit LevelEndTrigger(World* world);

  // On: the player completes the level (at once); off does nothing.
  void SetOn(uint8_t on) override;
};

// The fixed four-character name as an owned buffer.
char* NewTriggerName(const char* text);
