// Operations the character's own step already calls whose topics are not written yet. Each logs once
// that it is missing and has no effect (a probe finds nothing, a hook does nothing, a command list is not
// made); the topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/character_pending.h"
#include "platform/quor/kernel/dbg_print.h"

// Object and world interactions.
void Character::PlaceAtEntity(const char* /*entity_name*/, int32_t /*new_facing*/) {
  CHARACTER_NOT_BUILT("PlaceAtEntity");
}

// Contact sounds and the named model; body effects; exchange partner, capture, engaged effects and
// attachment binding.
uint8_t Character::StepHook1() {
  CHARACTER_NOT_BUILT("StepHook1 (the named model)");
  return 0;
}
void Character::StepHook2() { CHARACTER_NOT_BUILT("StepHook2"); }
void Character::StepHook3() { CHARACTER_NOT_BUILT("StepHook3"); }
void Character::StepKind6() { CHARACTER_NOT_BUILT("StepKind6"); }
void Character::StepKind7() { CHARACTER_NOT_BUILT("StepKind7"); }
void Character::StepSpecialModel() { CHARACTER_NOT_BUILT("StepSpecialModel"); }
void Character::StepKind10() { CHARACTER_NOT_BUILT("StepKind10"); }

// Support and wall probes; ground, ceiling and wall responses.
uint8_t Character::TestSupport(uint8_t /*snap*/) {
  CHARACTER_NOT_BUILT("TestSupport");
  return 0;
}
uint8_t Character::TestWallContact() {
  CHARACTER_NOT_BUILT("TestWallContact");
  return 0;
}
void Character::RespondToWall() { CHARACTER_NOT_BUILT("RespondToWall"); }
void Character::RespondToGround() { CHARACTER_NOT_BUILT("RespondToGround"); }
void Character::BumpCeiling() { CHARACTER_NOT_BUILT("BumpCeiling"); }

// Render sync.
void Character::UpdateModelTrail() { CHARACTER_NOT_BUILT("UpdateModelTrail"); }

// Controllers and auxiliary state.
void Character::StepAuxState() { CHARACTER_NOT_BUILT("StepAuxState"); }

// Scripted animation (the command lists' scripted-animation command calls both): without it the command
// starts nothing and reports the scripted action unanimated, so the list goes on.
void Character::PlayScriptedAnimation(const char* /*animation_name*/, int32_t /*repeat_count*/, uint8_t /*return_flag*/) {
  CHARACTER_NOT_BUILT("PlayScriptedAnimation");
}
uint8_t Character::IsScriptedAnimationUnset() {
  CHARACTER_NOT_BUILT("IsScriptedAnimationUnset");
  return 1;
}
