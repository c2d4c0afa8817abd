// Operations the character's own step already calls whose topics are not written yet. Each logs once
// that it is missing and has no effect (a probe finds nothing, a hook does nothing, a command list is not
// made); the topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/level_object_calls.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

void NotBuilt(bool* noted, const char* operation) {
  if (*noted) return;
  *noted = true;
  DbgPrint("Character: %s is not built yet; it does nothing", operation);
}

#define CHARACTER_NOT_BUILT(operation)   \
  do {                                   \
    static bool noted = false;           \
    NotBuilt(&noted, operation);         \
  } while (false)

}  // namespace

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

// Scans ahead, opponent queries and engagement (the AI controllers and the kind hooks call them).
int32_t Character::GetClearanceAhead(int32_t /*maximum*/, uint32_t /*flags*/) {
  CHARACTER_NOT_BUILT("GetClearanceAhead");
  return 0;
}
int32_t Character::GetDistanceToType21ObjectAhead() {
  CHARACTER_NOT_BUILT("GetDistanceToType21ObjectAhead");
  return -1;
}
int32_t Character::GetClearanceWithObjects(int32_t /*maximum*/) {
  CHARACTER_NOT_BUILT("GetClearanceWithObjects");
  return 0;
}
int32_t Character::GetOpponentDistance() const {
  CHARACTER_NOT_BUILT("GetOpponentDistance");
  return -1;
}
uint8_t Character::IsOpponentNear() const {
  CHARACTER_NOT_BUILT("IsOpponentNear");
  return 0;
}
uint8_t Character::IsWithinExchangeRange() {
  CHARACTER_NOT_BUILT("IsWithinExchangeRange");
  return 0;
}
uint8_t Character::EngageReachableOpponent() {
  CHARACTER_NOT_BUILT("EngageReachableOpponent");
  return 0;
}
void Character::CheckExchangePartner() { CHARACTER_NOT_BUILT("CheckExchangePartner"); }
void Character::CheckCaughtByPlayer() { CHARACTER_NOT_BUILT("CheckCaughtByPlayer"); }

// The level objects' side of held objects and of type-18 objects.
void ReleaseHeldObject(Entity* /*object*/, Character* /*character*/) { CHARACTER_NOT_BUILT("ReleaseHeldObject"); }
void MoveHeldLight(Entity* /*object*/) { CHARACTER_NOT_BUILT("MoveHeldLight"); }
uint8_t IsInModeThree(const Entity* /*object*/) {
  CHARACTER_NOT_BUILT("IsInModeThree");
  return 0;
}
