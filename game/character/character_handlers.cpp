/*
 * Handlers that choose a character's next action, use an object it has met, or store a command for
 * later. They share one signature; 1 reports that the handler acted, 0 that it declined or, in the
 * last three, merely stored a value. Action changes go through RequestAction, which also empties
 * the queue, so a queued action holds back GoToAction and QueueAction but not the conditional
 * handlers.
 */
#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/level_end_request.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"
#include "platform/quor/kernel/dbg_print.h"

// Without a registry nothing changes, not even queuedAction, yet the handlers calling this still
// return 1.
void Character::RequestAction(int32_t id) {
  if (registry == nullptr) return;
  if (CharacterAction* current = registry->CurrentAction()) current->taken = 1;
  queuedAction = -1;
  registry->RequestState(id);
}

uint8_t Character::GoToAction(int32_t target, int32_t /*argument*/) {
  if (queuedAction != -1) return 0;
  RequestAction(target);
  return 1;
}

uint8_t Character::QueueAction(int32_t target, int32_t /*argument*/) {
  // The first queued action wins; later ones are refused until RequestAction resets the field to
  // -1.
  if (queuedAction != -1) return 0;
  queuedAction = target;
  return 1;
}

uint8_t Character::GoToActionByStepCount(int32_t target, int32_t argument) {
  const float elapsed = static_cast<float>(GetActionStepCount()) * guest_data::kStepToArgumentTime;
  // The limit is strict: at exactly the argument's time the handler still declines.
  if (!(static_cast<float>(argument) < elapsed)) return 0;
  RequestAction(target);
  return 1;
}

uint8_t Character::GoToActionAfterTimedMove(int32_t target, int32_t /*argument*/) {
  if (timedMoveSteps > 0 && previousAction != 93) return 0;
  RequestAction(target);
  return 1;
}

uint8_t Character::GoToActionUnlessDirectionCommand(int32_t target, int32_t argument) {
  // The raw commands that the facing turns into the two directions behind the character.
  const auto behind_up = static_cast<uint32_t>((2 + facing) & 3);
  // Facing 1 gives 3 and 2, facing -1 gives 1 and 0; the mask wraps the sum into 0 to 3.
  const auto behind = static_cast<uint32_t>((1 + facing) & 3);
  const bool back_held = IsCommandActive(behind_up) || IsCommandActive(behind);
  RequestAction(previousAction != 27 && back_held ? argument : target);
  return 1;
}

uint8_t Character::GoToFollowAction(int32_t /*target*/, int32_t /*argument*/) {
  RequestAction(followAction);
  return 1;
}

uint8_t Character::GoToAlternateFollowAction(int32_t /*target*/, int32_t /*argument*/) {
  RequestAction(followAction2);
  return 1;
}

uint8_t Character::GoToActionReleasingOpponent(int32_t target, int32_t argument) {
  if (sideIndex < 0 || recordOption == 0 || kind == 6) {
    opponent = nullptr;
    RequestAction(target);
  } else {
    RequestAction(argument);
  }
  return 1;
}

uint8_t Character::GoToActionBySupport(int32_t target, int32_t argument) {
  // The result is stored as well as tested, so the field is fresh before the new action is
  // requested.
  supported = TestSupport(1);
  RequestAction(supported == 1 ? target : argument);
  return 1;
}

uint8_t Character::GoToActionByLedgeFlag(int32_t target, int32_t argument) {
  RequestAction(ledgeBelow != 0 ? argument : target);
  return 1;
}

uint8_t Character::GoToActionByOpponentDistance(int32_t target, int32_t argument) {
  RequestAction(IsOpponentFar() != 0 ? argument : target);
  return 1;
}

uint8_t Character::UseNearbyObject(int32_t /*target*/, int32_t /*argument*/) {
  if (reachObject == nullptr) return 0;
  reachObject->Activate(EntityArgument(this), 0, 0);
  return 1;
}

uint8_t Character::UseExitObject(int32_t /*target*/, int32_t /*argument*/) {
  if (exitObject == nullptr) return 0;
  if (GetCurrentActionId() == 21) {
    int32_t cx = 0, cy = 0;
    exitObject->GetCenter(&cx, &cy);
    // Multiplying by facing makes ahead positive on either side: an object to the left gives a
    // negative difference, which facing -1 turns positive.
    if (WrappingMul(WrappingSub(cx, x), facing) < 0) return 0;  // behind the character
  }
  // Held locally so that the removal below reaches this object even if the calls between change
  // exitObject.
  Entity* object = exitObject;
  RequestAction(facing == 1 ? 186 : 187);
  if (world != nullptr) {
    world->DetachType3Characters();
    world->levelClockRunning = 0;
  }
  object->RemoveFromPlay();
  return 1;
}

uint8_t Character::CompleteLevel(int32_t delay_ms, int32_t /*argument*/) {
  RequestAction(189);
  if (LevelEndListener* listener = GetLevelEndListener()) {
    listener->SelectArchiveFileBySetting(1, delay_ms, 1);
  } else {
    DbgPrint("Character: \"%s\" completed the level with no gameplay state to end it", name != nullptr ? name : "");
  }
  return 1;
}

uint8_t Character::BufferCommand(int32_t command, int32_t /*argument*/) {
  // A lower number replaces a higher one, and -1 means nothing is buffered.
  if (bufferedCommand != -1 && command >= bufferedCommand) return 0;
  // Commands below 4 turn with the character: facing 1 leaves them alone, while facing -1 makes 2
  // into 0 and 3 into 1.
  bufferedCommand = command < 4 ? (command - facing + 1) & 3 : command;
  return 0;
}

uint8_t Character::SkipCommand(int32_t index, int32_t /*argument*/) {
  skippedTransition = index;
  return 0;
}

uint8_t Character::SetActionLatch(int32_t /*target*/, int32_t /*argument*/) {
  actionLatch = 1;
  return 0;
}
