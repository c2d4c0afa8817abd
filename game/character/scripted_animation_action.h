#pragma once
// What the scripted-animation action (id 176) adds to the action base: how many more times its animation
// plays and whether the character returns to action 0 afterwards. The character's scripted animation
// sets them and the action's end transition (Character::EndScriptedAnimation) reads them; the action's
// class takes these fields beside its action base, so the character reaches them without knowing the
// class.

#include <cstdint>

inline constexpr int32_t kScriptedAnimationActionId = 176;

class ScriptedAnimationFields {
 public:
  virtual ~ScriptedAnimationFields() = default;

  int32_t repeatCount = 0;
  int32_t returnFlag = 0;  // 0 or 1, written from a byte
};
