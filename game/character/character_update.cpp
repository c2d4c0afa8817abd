/*
 * Advances a character by one step. Update first settles which commands are active, then lets the
 * registry's action and one per-kind hook act on them, and after that handles sounds, countdowns,
 * the drawn position and the idle flag. The stages share the character's fields and depend on
 * their order: the drawn position is worked out from the x, y and action step count that the
 * registry update leaves behind, and the auxiliary state is stepped after it.
 */
#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/character_sound_slots.h"
#include "game/data/fixed_point.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/services/options_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

namespace {

constexpr uint32_t kIdleFlag = kEntityNearCameraOnly;
constexpr int32_t kEffectSound = 17;

// A single unsigned comparison covers both ends, because an id below first wraps to a huge value.
// For 86 to 106, id 85 gives 0xFFFFFFFF, which is above 20, so it is rejected.
bool InRange(int32_t id, int32_t first, int32_t last) {
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

// The player's option that follows the hint option; none without a storage manager.
bool ReadCompanionOption(uint8_t* value) {
  Engine* engine = GetEngineOrNull();
  StorageManager* storage = engine != nullptr ? engine->storage_manager() : nullptr;
  // The value stays unwritten here, so callers must test the result before using it.
  if (storage == nullptr) return false;
  *value = storage->GetOptions()->option_byte3;
  return true;
}

// A timed move's presented coordinate: start x (1 - t) + end x t, truncated toward zero.
int32_t Interpolate(int32_t start, int32_t end, float t) {
  // With start 100, end 200 and t 0.25 this gives 75 + 50 = 125.
  const float a = static_cast<float>(start) * (guest_data::kUnitValue - t);
  const float b = static_cast<float>(end) * t;
  return SaturateToInt32(a + b);
}

}  // namespace

void Character::Update() {
  // Commands.
  LatchCommands();
  // While command 11 is active, 1 is swapped for 0, or else 3 for 2. At most one pair is swapped
  // in a step.
  if (IsCommandActive(11)) {
    if (IsCommandActive(1)) {
      ClearCommand(1);
      SetCommand(0);
    } else if (IsCommandActive(3)) {
      ClearCommand(3);
      SetCommand(2);
    }
  }
  // The mask turns facing into command numbers: facing 1 gives ahead 0 and ahead_up 1, facing -1
  // gives 2 and 3.
  const auto ahead = static_cast<uint32_t>((1 - facing) & 3);
  const auto ahead_up = static_cast<uint32_t>((-2 - facing) & 3);
  if (InRange(GetCurrentActionId(), 86, 106) && (IsCommandActive(ahead) || IsCommandActive(ahead_up))) SetCommand(9);
  if (previousAction == 39 && IsCommandActive(6)) SetCommand(9);
  if (kind == 4 && (world == nullptr || world->GetCurrentRegion() != region)) SetCommand(9);
  if (GetCurrentActionId() == 30 && (previousAction == 28 || previousAction == 27)) SetCommand(12);
  // Stands after the three tests that can set 9, so that a 9 raised there brings 12 along in the
  // same step.
  if (IsCommandActive(9)) SetCommand(12);
  if (autoDirection != 0) SetCommand(ahead_up);
  if (kind == 4 && AnyCommandStarted() && world != nullptr) world->ResetTimeScale();
  // -1 means no command is waiting. The count drops before the test, so a count of 3 fires on the
  // third update, and resetting to -1 makes it fire once.
  if (timedCommand != -1) {
    timedCommandSteps = WrappingSub(timedCommandSteps, 1);
    if (timedCommandSteps <= 0) {
      SetCommand(static_cast<uint32_t>(timedCommand));
      timedCommand = -1;
    }
  }

  // A finished command list gives the character back to its normal controller.
  if (commandList != nullptr && IsCommandListDone()) {
    DestroyCommandList();
    SetTimeOrLink(world != nullptr ? world->GetValueForCharacterMode(this) : nullptr);
  }

  // Actions (which move the character), then the per-kind behaviour.
  if (registry != nullptr) registry->Update();
  StepHook3();
  // One branch runs at most. The special model is tested before kinds 10 and 4, so a kind 4
  // character with that model takes StepSpecialModel.
  if (kind == 6) {
    StepKind6();
  } else if (kind == 7) {
    StepKind7();
  } else if (UsesSpecialModel()) {
    StepSpecialModel();
  } else if (kind == 10) {
    StepKind10();
  } else if (kind == 4) {
    // The special model's hook is where the player lets go of a defeated or misaligned opponent; a
    // player of another model needs the same check, or its engaged stance outlasts the duel.
    CheckExchangePartner();
  }

  // Sounds.
  if (effectSteps != 0) {
    // The held slot marks the sound as already started, which keeps it from being started again on
    // each step of the effect.
    if (effectSoundSlot == nullptr) HoldSoundSlot(effectSoundSlot, PlaySound(kEffectSound));
  } else if (effectSoundSlot != nullptr) {
    DropSoundSlot(world, effectSoundSlot);
  }
  const Character* player = world != nullptr ? world->player : nullptr;
  if (loopSoundSlot != nullptr && (health == 0 || (player != nullptr && player->health == 0))) {
    DropSoundSlot(world, loopSoundSlot);
    loopSoundCountdown = -1;
  }
  // The start is a world step number. With start 100 the sound plays from step 118 for kind 10 and
  // from step 130 for other kinds; clearing the number then keeps it from repeating.
  if (timedSoundStart != -1 && timedSoundNumber != -1 && world != nullptr) {
    const int32_t delay = kind == 10 ? 18 : 30;
    if (WrappingSub(static_cast<int32_t>(world->stepCount), timedSoundStart) >= delay) {
      world->PlaySound(timedSoundNumber);
      timedSoundNumber = -1;
    }
  }
  // The result is kept for the idle test near the end of the step.
  const uint8_t busy = StepHook1();
  StepHook2();
  ApplyPendingFlags();

  // The objects note themselves again during their own update.
  exitObject = nullptr;
  reachObject = nullptr;
  useCandidate = nullptr;
  frameObject = nullptr;
  type31Object = nullptr;
  type17Object = nullptr;

  if (aiCountdownA != 0) aiCountdownA = WrappingSub(aiCountdownA, 1);
  if (aiCountdownB != 0) aiCountdownB = WrappingSub(aiCountdownB, 1);
  if (effectSteps != 0) {
    // fallStartY follows y while the effect runs, so it ends up holding the height of the effect's
    // last step.
    fallStartY = y;
    effectSteps = WrappingSub(effectSteps, 1);
  }

  // The typeCode test has to come first, since it is what justifies the cast to SolidBlock.
  if (region != nullptr && region->typeCode == 1 && static_cast<SolidBlock*>(region)->flag != 0) CompleteLevel(0);

  // The presented position.
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  const int32_t k = current != nullptr ? current->stepCount : 0;
  // The velocity is taken off the logical position and added to the drawn one. The drawn position
  // therefore accumulates here instead of being derived from x and y.
  if ((actionFlags & kActionAnchor) != 0) {
    x = WrappingSub(x, velocityX);
    y = WrappingSub(y, velocityY);
    drawX = WrappingAdd(drawX, velocityX);
    drawY = WrappingAdd(drawY, velocityY);
  } else if (timedMoveSteps > 0 && k < timedMoveSteps) {
    const float t = static_cast<float>(k) / static_cast<float>(timedMoveSteps);
    drawX = Interpolate(timedMoveStartX, x, t);
    drawY = Interpolate(timedMoveStartY, y, t);
  } else {
    // Clearing the count ends the move for good; otherwise a later action with a small stepCount
    // would pick the interpolation up again.
    if (timedMoveSteps > 0) timedMoveSteps = 0;
    drawX = x;
    drawY = y;
  }

  // The idle flag.
  const int32_t id = GetCurrentActionId();
  const bool resting = id == 0 && (visible == 0 || commandList == nullptr);
  const bool waiting = (id == 178 || id == 179 || id == 189 || id == 190) && busy == 0;
  // A held loop sound keeps the flag off, even for a character that is resting or waiting.
  if ((resting || waiting) && loopSoundSlot == nullptr) {
    flags |= kIdleFlag;
  } else {
    flags &= ~kIdleFlag;
  }

  // MotionRecording::CaptureFrame samples drawX and drawY, so a recording kept here must be
  // stepped after they are set.
  if (auxState != nullptr) StepAuxState();
  uint8_t option = 0;
  if (ownedController != nullptr && ReadCompanionOption(&option)) SetShown(option);
}
