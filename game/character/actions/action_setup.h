#pragma once
// An action class's set-up as data: the animations it plays (named through the action that owns them),
// the extra animations, the blend time, the play byte, the flags word, the non-empty entries of its two
// transition tables and its end handler. Every id's row is in action_setup_table.h; TableAction::Init
// applies it, and a class whose set-up depends on the character adds to it in its own Init.

#include <array>
#include <cstdint>
#include <iterator>

#include "game/character/character_action.h"
#include "game/framework/guest_data.h"

// The transition handlers a set-up can name; HandlerOperation gives the Character operation of each.
enum class Handler : uint8_t {
  kNone,
  kGoToAction,
  kQueueAction,
  kBufferCommand,
  kSetSkippedTransition,
  kGoToActionByStepCount,
  kGoToActionByStepCountOrStop,
  kGoToActionIfRowClear,
  kGoToActionIfPathAhead,
  kGoForwardByClearance,
  kGoToActionByBackCommand,
  kGoToActionByLedgeFlag,
  kGoToActionByGroundTest,
  kGoToActionAfterTimedMove,
  kGoToFollowUpAction,
  kGoToTurnFollowUpAction,
  kChooseStepAction,
  kChooseLedgeJumpAction,
  kChooseTurnJumpAction,
  kChooseStandingJumpAction,
  kChooseRunJumpAction,
  kChooseClimbUpAction,
  kChooseClimbDownAction,
  kChooseLedgeOrDrop,
  kChooseLedgeOrDropBehind,
  kChooseFallOrGroundAction,
  kChooseLandingAction,
  kChooseGrabCellAction,
  kChooseStopAction,
  kUseNearbyObject,
  kEnterLinkedObject,
  kEngageReachableOpponentOnCommand,
  kChooseEngageAction,
  kResolveOpponentExchange,
  kChooseByOpponentDistance,
  kChooseStrikeAction,
  kChooseExchangeEndAction,
  kMarkEngageCommand,
  kDisengageOrGoToAction,
  kReplayScriptedAnimation,
  kCompleteLevel,
  kCount,
};

// The handler's Character operation; none for kNone (and for a value outside the enumeration).
TransitionHandler HandlerOperation(Handler handler);

// The blend time labels of the game's data.
enum class Blend : uint8_t { kDefault, kA, kB, kC, kD, kE, kF, kG, kH, kI };

float BlendTime(Blend blend);

// An animation by the action that owns it: slot 0 is the owner's main animation, 1 and up its further
// own animations (guest_data::kActionAnimationNames).
struct AnimationRef {
  int16_t owner = -1;  // -1: none
  uint8_t slot = 0;
};

constexpr AnimationRef Anim(int16_t owner, uint8_t slot = 0) { return {owner, slot}; }

// One CharacterAction::SetAnimation call: the animation and the 16.16 speed.
struct AnimationCall {
  AnimationRef animation;
  int32_t speed = 0;
};

constexpr AnimationCall Play(int16_t owner, int32_t speed, uint8_t slot = 0) { return {{owner, slot}, speed}; }

// One non-empty entry of a command table or an end table.
inline constexpr uint8_t kCommandTable = 0;
inline constexpr uint8_t kEndTable = 1;

struct SetupEntry {
  uint8_t table = kCommandTable;
  uint8_t index = 0;  // 0 to 18; 0 to 3 relative to the facing
  Handler handler = Handler::kNone;
  int32_t target = 0;
  int32_t argument = 0;
  uint8_t mode = 0;
};

// Modes: a command entry fires while its command is active (0) or on the step it starts (1); an end
// entry while its command is not active (0) or on the step it ends (1).
inline constexpr uint8_t kWhileActive = 0;
inline constexpr uint8_t kOnStart = 1;
inline constexpr uint8_t kWhileNotActive = 0;
inline constexpr uint8_t kOnEnd = 1;

constexpr SetupEntry Command(uint8_t index, Handler handler, int32_t target, int32_t argument,
                             uint8_t mode = kWhileActive) {
  return {kCommandTable, index, handler, target, argument, mode};
}
constexpr SetupEntry End(uint8_t index, Handler handler, int32_t target, int32_t argument,
                         uint8_t mode = kWhileNotActive) {
  return {kEndTable, index, handler, target, argument, mode};
}

inline constexpr int kSetupAnimationCalls = 2;
inline constexpr int kSetupEntryCapacity = 20;

// A row of the table; its defaults are the base defaults of CharacterAction. Rows are written with
// designated initialisers, members in this order.
struct ActionSetup {
  int16_t id = -1;  // -1: the row is not filled yet
  // SetAnimation calls in order (a later call whose name the model has wins).
  std::array<AnimationCall, kSetupAnimationCalls> animations{};
  // AddAnimation calls in order.
  std::array<AnimationRef, kExtraAnimationCapacity> extras{};
  Blend blend = Blend::kDefault;
  uint8_t playByte = 1;
  uint32_t flags = kActionInheritFlags;
  Handler end = Handler::kNone;
  int32_t endTarget = 0;
  int32_t endArgument = 0;
  std::array<SetupEntry, kSetupEntryCapacity> entries{};
};

// The name of an animation reference; null when it names none.
constexpr const char* AnimationName(AnimationRef ref) {
  constexpr int owners = static_cast<int>(std::size(guest_data::kActionAnimationNames));
  if (ref.owner < 0 || ref.owner >= owners || ref.slot >= guest_data::kOwnAnimationCapacity) return nullptr;
  return guest_data::kActionAnimationNames[ref.owner][ref.slot];
}
