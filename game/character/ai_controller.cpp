/*
 * Decides the commands and actions of AI-driven characters and answers chance and value queries
 * for their other routines. Apply leads to UpdateCommands, which first lets ChooseAction act on
 * the current action id and then considers walking toward the player. The controller holds only
 * the table, so one-roll-per-strike marks and countdowns live in the character. The free functions
 * find the controller through the character's link and answer 0 when there is none.
 */
#include "game/character/ai_controller.h"

#include "game/character/ai_answers.h"

#include <cstdlib>

#include "game/character/character.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"

namespace {

// A contact aligned with the character and nearer than this (1.5 units) is close.
constexpr int32_t kContactReach = 0x18000;
constexpr int32_t kReactionWindow = 16;
constexpr int32_t kLongStrikeArg = 0x3C000;

// The AI controller that drives the character: its link, when that is one.
const AiController* DrivingController(const Character* character) {
  // The cast gives null for a missing link as well as for a link of another type, so callers need
  // one test only.
  return character != nullptr ? dynamic_cast<const AiController*>(character->link()) : nullptr;
}

}  // namespace

uint8_t HasAiController(const Character* character) { return DrivingController(character) != nullptr ? 1 : 0; }

uint8_t AiRollChance(const Character* character, int32_t column) {
  const AiController* ai = DrivingController(character);
  return ai != nullptr && ai->RollChance(*character, column) ? 1 : 0;
}

uint8_t AiRollCounterChance(const Character* character) { return AiRollChance(character, kAiCounter); }

int32_t AiDefeatValue(const Character* character) {
  const AiController* ai = DrivingController(character);
  return ai != nullptr ? ai->GetDefeatValue(*character) : 0;
}

int32_t AiDefeatBonus(const Character* character) {
  const AiController* ai = DrivingController(character);
  return ai != nullptr ? ai->GetDefeatBonus(*character) : 0;
}

int32_t AiDelayMs(const Character* character) {
  const AiController* ai = DrivingController(character);
  return ai != nullptr ? ai->GetDelayMs(*character) : 0;
}

int32_t AiExchangeTarget(const Character* character) {
  const AiController* ai = DrivingController(character);
  return ai != nullptr ? ai->GetExchangeTarget(*character) : 0;
}

AiController::AiController(int32_t file_id) {
  if (file_id < 0) {
    QuitOnDataFault(guest_data::kAiTableFileName, "the AI table file is not in the archives");
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  // The result can be ignored: after a fault the table has no rows, and Value then returns 0 for
  // every query.
  ReadAiTable(stream, &table_);
}

void AiController::Apply(EntityRoot& entity) {
  if (auto* character = dynamic_cast<Character*>(&entity)) UpdateCommands(*character);
}

int32_t AiController::Value(const Character& character, int column) const {
  const int32_t row = character.sideIndex;
  // Every column is sized to the row count, so one row check covers them all.
  if (row < 0 || row >= table_.rowCount || column < 0 || column >= kAiColumnCount) return 0;
  return table_.columns[column][static_cast<size_t>(row)];
}

bool AiController::RollChance(const Character& character, int column) const {
  // For a non-negative random number the remainder is 0 to 254. A value of 51 passes on 51 of the
  // 255 remainders, and 255 or more passes on all of them.
  return GameRand() % 255 < Value(character, column);
}

bool AiController::RollChanceOnFifthStep(const Character& character, int column) const {
  if (character.world == nullptr || character.world->stepCount % 5 != 0) return false;
  return RollChance(character, column);
}

int32_t AiController::GetExchangeTarget(const Character& character) const {
  // The division comes last and truncates: rate 5 over 2000 ms gives 10 presses, rate 3 over 500
  // ms gives 1.
  return WrappingMul(Value(character, kAiPressRate), Value(character, kAiExchangeLength)) / 1000;
}

void AiController::UpdateCommands(Character& character) {
  ChooseAction(character);

  // Approach: a character that has fought once walks toward the player running at it, while nothing
  // blocks the way.
  const Character* player = character.world != nullptr ? character.world->player : nullptr;
  if (character.engagedOnce == 0 || player == nullptr || character.IsInActions115To162() != 0) return;
  const int32_t player_action = player->GetCurrentActionId();
  // The walk needs the same region, alignment, a player facing this character and player action 20
  // or 21.
  if (player->region != character.region || !player->IsAlignedWith(character) ||
      player->IsFacingTowards(&character) == 0 || (player_action != 20 && player_action != 21))
    return;
  // Subtracted in 64 bits so that positions far apart cannot overflow before the absolute value is
  // taken.
  const auto d = static_cast<int32_t>(std::llabs(static_cast<int64_t>(character.x) - player->x));
  if (character.GetClearanceWithObjects(d) == -1)
    character.SetCommand(static_cast<uint32_t>(character.MapCommandToFacing(1)));
}

void AiController::ChooseAction(Character& character) {
  if (character.sideIndex < 0 || character.health == 0 || character.visible == 0 || character.recordOption == 0)
    return;
  const Character* opponent = character.opponent;
  switch (character.GetCurrentActionId()) {
    case 118:
      // With no living opponent the character looks for another fight first, and requests 163 only
      // when TryEngage reports nothing to do.
      if (opponent == nullptr || opponent->health <= 0) {
        if (!TryEngage(character)) character.RequestAction(163);
      } else {
        UpdateStance(character);
      }
      break;
    case 157:
      // Without an opponent there is no one near to face.
      if (!ReactToStrike(character) && opponent != nullptr && character.IsOpponentNear() != 0 &&
          character.IsCommandActive(17) == 0)
        character.RequestAction(118);
      break;
    case 119:
    case 124:
    case 126:
    case 127:
      ReactToStrike(character);
      break;
    case 159:
      ReactToStrike(character);
      // Reloaded on each step spent in 159, so the countdown holds the full delay when the action
      // ends. A stored 500 ms is 30 steps here.
      character.aiCountdownB = Value(character, kAiStrikeDelay);
      break;
    case 150:
      PaceExchange(character);
      break;
    case 0:
      TryEngage(character);
      break;
    case 190:
      character.EngageReachableOpponent();
      break;
    default:
      break;
  }
}

bool AiController::TryEngage(Character& character) {
  const Character* player = character.world != nullptr ? character.world->player : nullptr;
  // A character that has not fought yet may engage at once; one that has fought waits until the
  // player is in actions 115 to 162.
  if (character.engagedOnce == 0 || (player != nullptr && player->IsInActions115To162() != 0))
    return EngageOrStrikeContact(character);
  return false;
}

bool AiController::EngageOrStrikeContact(Character& character) {
  if (character.EngageReachableOpponent() != 0) return true;
  // An opponent at zero health counts as handled. For action 118 this true keeps the character
  // from requesting 163.
  if (character.opponent != nullptr && character.opponent->health == 0) return true;
  const Character* c = character.contact;
  if (c == nullptr || Character::IsOpposingSide(&character, c) == 0 || c->region != character.region || c->health <= 0 ||
      c->visible == 0)
    return false;
  // Either condition is enough for 114: an aligned contact less than 1.5 units away, or one with
  // flag 0x200 that the character is not facing.
  const bool close = character.IsAlignedWith(*c) && std::llabs(static_cast<int64_t>(c->x) - character.x) < kContactReach;
  const bool exposed = (c->actionFlags & 0x200) != 0 && character.IsFacingTowards(c) == 0;
  if (!close && !exposed) return false;
  character.RequestAction(114);
  return true;
}

void AiController::PaceExchange(Character& character) {
  const int32_t rate = Value(character, kAiPressRate);
  const int32_t length = Value(character, kAiExchangeLength);
  const int32_t period = WrappingMul(length, 60) / 1000;
  const int32_t presses = WrappingMul(rate, length) / 1000;
  // An exchange shorter than a step is pressed through at once.
  const int32_t expected = period > 0 ? WrappingMul(presses, character.exchangeSteps) / period : presses;
  // A step without the bit makes every press a fresh start.
  if (character.opponentCounter < expected && character.WasCommandActive(14) == 0) character.SetCommand(14);
}

bool AiController::ReactToStrike(Character& character) {
  const Character* o = character.opponent;
  if (o == nullptr || o->IsInStrikeAction() == 0 || character.IsWithinExchangeRange() == 0) {
    // Cleared whenever no strike is in range, which arms the single roll for the next strike.
    character.strikeReacted = 0;
    return false;
  }
  // One roll per strike, within the last steps of the striker's animation.
  if (character.strikeReacted != 0) return false;
  // With an animation of 40 steps, step 24 leaves 16 and is still too early; step 25 leaves 15 and
  // rolls.
  if (WrappingSub(o->GetAnimationStepLength(), o->GetAnimationStep()) >= kReactionWindow) return false;
  bool reacted = false;
  if (RollChance(character, character.aiCountdownA != 0 ? kAiReactAlert : kAiReactCalm)) {
    character.SetCommand(13);
    const bool long_strike = o->GetCurrentActionId() == 125 && o->exchangeArg == kLongStrikeArg;
    // The long strike is tested before the roll, so it buffers nothing and draws no second random
    // number.
    if (!long_strike && RollChance(character, kAiBufferAfterReaction)) character.BufferCommand(14);
    reacted = true;
  }
  // Set after a failed roll too; otherwise the character would roll again on each remaining step
  // and react far more often than its table value says.
  character.strikeReacted = 1;
  return reacted;
}
