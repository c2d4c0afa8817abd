#pragma once
// What the scripted-animation action (id 176) adds to the action base: how many more times its animation
// plays and whether the character returns to action 0 afterwards. The character's scripted animation
// sets them and the action's end transition (Character::EndScriptedAnimation) reads them, so the action's
// class derives from this one.

#include <cstdint>

#include "game/character/character_action.h"

inline constexpr int32_t kScriptedAnimationActionId = 176;

class ScriptedAnimationAction : public CharacterAction {
 public:
  using CharacterAction::CharacterAction;

  int32_t repeatCount = 0;
  int32_t returnFlag = 0;  // written from a byte
};
