// Operations the character's own step already calls whose topics are not written yet. Each logs once
// that it is missing and has no effect (a probe finds nothing, a hook does nothing, a command list is not
// made); the topic's own file replaces its entry here.

#include "game/character/ai_answers.h"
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

// Health, effects and motion routines; object interactions; the named model; attachment effects (the
// duels and the landing call them).
void Character::LoseHealthPoint() { CHARACTER_NOT_BUILT("LoseHealthPoint"); }
void Character::StopMotion() { CHARACTER_NOT_BUILT("StopMotion"); }
void Character::Knockdown() { CHARACTER_NOT_BUILT("Knockdown"); }
void Character::StartNamedModelAtFeet() { CHARACTER_NOT_BUILT("StartNamedModelAtFeet"); }
void Character::UpdateAttachmentEffects() { CHARACTER_NOT_BUILT("UpdateAttachmentEffects"); }

// The AI controllers' answers to the duels: until they are built no character has one.
uint8_t HasAiController(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (HasAiController)");
  return 0;
}
uint8_t AiRollChance(const Character* /*character*/, int32_t /*column*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiRollChance)");
  return 0;
}
uint8_t AiRollCounterChance(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiRollCounterChance)");
  return 0;
}
int32_t AiDefeatValue(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiDefeatValue)");
  return 0;
}
int32_t AiDefeatBonus(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiDefeatBonus)");
  return 0;
}
int32_t AiDelayMs(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiDelayMs)");
  return 0;
}
int32_t AiExchangeTarget(const Character* /*character*/) {
  CHARACTER_NOT_BUILT("the AI controller (AiExchangeTarget)");
  return 0;
}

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
