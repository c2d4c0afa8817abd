// Operations the action classes and their handler table name whose topics are not written yet. Each
// logs once that it is missing and has no effect: a handler or probe finds nothing and returns 0, a
// routine does nothing. The topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/character_pending.h"

// Support, wall and grab-cell probes.
uint8_t Character::IsLedgeAtGrabCell(uint32_t /*flags*/) {
  CHARACTER_NOT_BUILT("IsLedgeAtGrabCell");
  return 0;
}
int32_t Character::GetDistanceToLedge() {
  CHARACTER_NOT_BUILT("GetDistanceToLedge");
  return 0;
}
void Character::StartMoveToLedge(int32_t /*unused*/) { CHARACTER_NOT_BUILT("StartMoveToLedge"); }

// Action choosers.
uint8_t Character::ChooseLedgeJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseLedgeJumpAction");
  return 0;
}
uint8_t Character::ChooseTurnJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseTurnJumpAction");
  return 0;
}
uint8_t Character::ChooseStepAction(int32_t /*check*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseStepAction");
  return 0;
}
uint8_t Character::ChooseLedgeApproachAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseLedgeApproachAction");
  return 0;
}
uint8_t Character::ChooseGrabAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseGrabAction");
  return 0;
}
uint8_t Character::ChooseWallGapAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseWallGapAction");
  return 0;
}
uint8_t Character::GoToActionIfPathClear(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("GoToActionIfPathClear");
  return 0;
}
uint8_t Character::GoToActionUnlessEdgeNear(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("GoToActionUnlessEdgeNear");
  return 0;
}
uint8_t Character::ChooseActionByHeadroom(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseActionByHeadroom");
  return 0;
}
uint8_t Character::ChooseEngageAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseEngageAction");
  return 0;
}
uint8_t Character::ChooseStrikeAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseStrikeAction");
  return 0;
}

// Landing checks and jump choices.
void Character::BeginFall(uint8_t /*straight_down*/) { CHARACTER_NOT_BUILT("BeginFall"); }
uint8_t Character::CheckLandingA() {
  CHARACTER_NOT_BUILT("CheckLandingA");
  return 0;
}
uint8_t Character::CheckLandingB() {
  CHARACTER_NOT_BUILT("CheckLandingB");
  return 0;
}
uint8_t Character::CheckLandingC() {
  CHARACTER_NOT_BUILT("CheckLandingC");
  return 0;
}
uint8_t Character::ChooseRunJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseRunJumpAction");
  return 0;
}
uint8_t Character::ChooseStandingJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("ChooseStandingJumpAction");
  return 0;
}
uint8_t Character::EngageOrPlanRunJump(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("EngageOrPlanRunJump");
  return 0;
}
uint8_t Character::EngageOrRun(int32_t /*action_a*/, int32_t /*action_b*/) {
  CHARACTER_NOT_BUILT("EngageOrRun");
  return 0;
}
uint8_t Character::EngageOrRunAfterDelay(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("EngageOrRunAfterDelay");
  return 0;
}
uint8_t Character::FallUnlessGround(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("FallUnlessGround");
  return 0;
}
uint8_t Character::KeepLedgeOrDrop(int32_t /*action_a*/, int32_t /*action_b*/) {
  CHARACTER_NOT_BUILT("KeepLedgeOrDrop");
  return 0;
}
uint8_t Character::KeepLedgeBehindOrDrop(int32_t /*action_a*/, int32_t /*action_b*/) {
  CHARACTER_NOT_BUILT("KeepLedgeBehindOrDrop");
  return 0;
}
uint8_t Character::StepToEdge() {
  CHARACTER_NOT_BUILT("StepToEdge");
  return 0;
}
void Character::SnapToGrabCell(int32_t /*dx*/, int32_t /*dy*/) { CHARACTER_NOT_BUILT("SnapToGrabCell"); }

// Held objects, health, effects and motion routines.
void Character::SetForwardSpeed(uint8_t /*stop*/) { CHARACTER_NOT_BUILT("SetForwardSpeed"); }
void Character::StartTimedMove(int32_t /*milliseconds*/) { CHARACTER_NOT_BUILT("StartTimedMove"); }
void Character::StartEffectAtFeet() { CHARACTER_NOT_BUILT("StartEffectAtFeet"); }

// Object and world interactions.
uint8_t Character::MoveToObjectFrame() {
  CHARACTER_NOT_BUILT("MoveToObjectFrame");
  return 0;
}
void Character::FollowFallingBlock(uint8_t /*mode*/) { CHARACTER_NOT_BUILT("FollowFallingBlock"); }

// Scripted animation.
uint8_t Character::EndScriptedAnimation(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("EndScriptedAnimation");
  return 0;
}

// Render sync and attachment effects.
void Character::StartEffectAhead() { CHARACTER_NOT_BUILT("StartEffectAhead"); }
