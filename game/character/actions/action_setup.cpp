/*
 * Turns the enumerators stored in a set-up row into values to run with: a Handler into a Character
 * member function, a Blend into a time. Both lookups use the enumerator's value as an array index,
 * so each array must follow the order of its enumeration. The size checks run while compiling, and
 * the lookups fall back for values out of range.
 */
#include "game/character/actions/action_setup.h"

#include <iterator>

#include "game/character/action_registry.h"
#include "game/character/character.h"

// Both name tables need one row per action id; AnimationName bounds an owner by the size of the
// second.
static_assert(std::size(guest_data::kActionNames) == kActionCount);
static_assert(std::size(guest_data::kActionAnimationNames) == kActionCount);

namespace {

// In the order of Handler. Some handlers carry the core's own names for the same operation.
constexpr TransitionHandler kOperations[] = {
    nullptr,
    &Character::GoToAction,
    &Character::QueueAction,
    &Character::BufferCommand,
    &Character::SetSkippedTransition,
    &Character::GoToActionByStepCount,
    &Character::GoToActionByStepCountOrStop,
    &Character::GoToActionUnlessEdgeNear,  // a clear row ahead
    &Character::EngageOrPlanRunJump,       // an opponent, or the path ahead
    &Character::GoForwardByClearance,
    &Character::GoToActionByBackCommand,
    &Character::GoToActionByLedgeFlag,
    &Character::GoToActionByGroundTest,
    &Character::GoToActionAfterTimedMove,
    &Character::GoToFollowUpAction,
    &Character::GoToTurnFollowUpAction,
    &Character::ChooseStepAction,
    &Character::ChooseLedgeJumpAction,
    &Character::ChooseTurnJumpAction,
    &Character::ChooseStandingJumpAction,
    &Character::ChooseRunJumpAction,
    &Character::ChooseClimbUpAction,
    &Character::ChooseClimbDownAction,
    &Character::ChooseLedgeOrDrop,
    &Character::ChooseLedgeOrDropBehind,
    &Character::ChooseFallOrGroundAction,
    &Character::ChooseLandingAction,
    &Character::ChooseGrabCellAction,
    &Character::ChooseStopAction,
    &Character::UseNearbyObject,
    &Character::EnterLinkedObject,
    &Character::EngageReachableOpponentOnCommand,
    &Character::ChooseEngageAction,
    &Character::ResolveOpponentExchange,
    &Character::ChooseByOpponentDistance,
    &Character::ChooseStrikeAction,
    &Character::ChooseExchangeEndAction,
    &Character::MarkEngageCommand,
    &Character::DisengageOrGoToAction,
    &Character::ReplayScriptedAnimation,
    &Character::CompleteLevel,
};
// Only the count is compared, 41 on each side. Two swapped entries would still compile and bind
// the wrong operations, so a new enumerator and its operation must go in at the same position.
static_assert(std::size(kOperations) == static_cast<size_t>(Handler::kCount));

constexpr float kBlendTimes[] = {
    guest_data::kDefaultBlendTime, guest_data::kBlendTimeA, guest_data::kBlendTimeB, guest_data::kBlendTimeC,
    guest_data::kBlendTimeD,       guest_data::kBlendTimeE, guest_data::kBlendTimeF, guest_data::kBlendTimeG,
    guest_data::kBlendTimeH,       guest_data::kBlendTimeI,
};
// Blend has no count enumerator, so its last label serves: kI is 9, which asks for ten times. A
// label added after kI needs this line changed as well.
static_assert(std::size(kBlendTimes) == static_cast<size_t>(Blend::kI) + 1);

}  // namespace

TransitionHandler HandlerOperation(Handler handler) {
  const auto k = static_cast<size_t>(handler);
  // kNone reads the null entry at index 0; kCount, 41, fails the bound and gives null too.
  return k < std::size(kOperations) ? kOperations[k] : nullptr;
}

float BlendTime(Blend blend) {
  const auto k = static_cast<size_t>(blend);
  return k < std::size(kBlendTimes) ? kBlendTimes[k] : guest_data::kDefaultBlendTime;
}
