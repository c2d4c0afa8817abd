// What characters, their actions and the AI ask about an opponent: who can be engaged, how far apart the
// two are (between reference points that hold still during a strike), the distance classes, the exchange
// set-up, its small predicates and chance rolls, and the speeds that make an animation last as long as the
// opponent's strike or the AI's delay.
//
// Without an opponent nothing is in reach, near or within range: the distance -1 would otherwise pass every
// "below" test and send a character after an opponent that does not exist.
#include <cstdint>

#include "game/character/action_registry.h"
#include "game/character/ai_answers.h"
#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/world.h"

namespace {

// Distance classes.
constexpr int32_t kReach = 0x19999;          // 1.6
constexpr int32_t kReachWhileHit = 0x13333;  // 1.2, against an opponent in action 159
constexpr int32_t kNear = 139591;            // 2.13
constexpr int32_t kFar = 171704;             // 2.62, plain positions
constexpr int32_t kWithinRange = 0x3C000;    // 3.75
constexpr int32_t kKind10ReferenceShift = 19660;  // 0.3 along the facing
// The exchange chance is rolled on column 13 of the opponent's row, only against a close strike.
constexpr int32_t kExchangeChanceColumn = 13;
constexpr int32_t kLastHealthSteps = 3600;

bool HasKind(const Character* c, int32_t a, int32_t b) { return c->kind == a || c->kind == b; }

CharacterAction* CurrentActionOf(const Character* c) {
  return c->registry != nullptr ? c->registry->CurrentAction() : nullptr;
}

// Steps of the character's current animation at its speed.
int32_t AnimationSteps(const Character* c) {
  return c->model != nullptr ? SaturateToInt32(guest_data::kAnimationTimeToSteps * c->model->GetCurrentAnimationLength())
                             : 0;
}

// The opponent's distance below the limit; nothing is below it without an opponent.
uint8_t OpponentCloserThan(const Character* c, int32_t limit) {
  return c->opponent != nullptr && c->GetOpponentDistance() < limit ? 1 : 0;
}

}  // namespace

Character* Character::FindReachableOpponent() {
  Character* c = world != nullptr ? world->GetEngageableContact(this) : nullptr;
  if (c == nullptr) return nullptr;
  const int64_t gap = int64_t{c->x} - x;
  const int64_t span = gap < 0 ? -gap : gap;
  const int32_t maximum = span > INT32_MAX ? INT32_MAX : static_cast<int32_t>(span);
  // A floor end or a trap before it blocks the way; a wall does not.
  return GetClearanceWithObjects(maximum) == -1 ? c : nullptr;
}

void Character::BeginOpponentExchange(int32_t range) {
  exchangeState = 0;
  if (opponent != nullptr) opponent->strikeReacted = 0;
  exchangeArg = range;
  exchangeStartX = x;
}

int32_t Character::GetReferenceX() const {
  int32_t reference = IsInStrikeAction() != 0 ? exchangeStartX : WrappingAdd(x, referenceOffsetX);
  if (kind == 10) reference = WrappingAdd(reference, WrappingMul(facing, kKind10ReferenceShift));
  return reference;
}

int32_t Character::GetOpponentDistance() const {
  if (opponent == nullptr) return -1;
  const int64_t d = int64_t{opponent->GetReferenceX()} - GetReferenceX();
  const int64_t magnitude = d < 0 ? -d : d;
  return magnitude > INT32_MAX ? 0 : static_cast<int32_t>(magnitude);
}

uint8_t Character::IsOpponentInReach() const {
  if (opponent == nullptr) return 0;
  return OpponentCloserThan(this, opponent->GetCurrentActionId() == 159 ? kReachWhileHit : kReach);
}

uint8_t Character::IsOpponentNear() const { return OpponentCloserThan(this, kNear); }

uint8_t Character::IsOpponentWithinRange() const { return OpponentCloserThan(this, kWithinRange); }

uint8_t Character::IsOpponentFar() const {
  if (opponent == nullptr) return 1;
  const int64_t d = int64_t{x} - opponent->x;
  return (d < 0 ? -d : d) > kFar ? 1 : 0;
}

uint8_t Character::IsWithinExchangeRange() {
  if (opponent == nullptr) return 0;
  if (IsInStrikeAction() != 0) return GetOpponentDistance() < exchangeArg ? 1 : 0;
  if (opponent->IsInStrikeAction() != 0) return GetOpponentDistance() < opponent->exchangeArg ? 1 : 0;
  return 0;
}

uint8_t Character::IsOpponentInAction160() const {
  return !HasKind(this, 10, 6) && opponent != nullptr && opponent->GetCurrentActionId() == 160 ? 1 : 0;
}

uint8_t Character::IsLastHealthWithinTime() {
  if (health != 1 || opponent == nullptr) return 0;
  if (UsesSpecialModel() != 0 || HasKind(this, 10, 6) || HasKind(opponent, 10, 6)) return 0;
  const int32_t steps = world != nullptr ? static_cast<int32_t>(world->stepCount) : 0;
  if (engageStep == -1) engageStep = steps;
  if (opponent->UsesSpecialModel() != 0) return 1;
  int32_t since = 0;
  if (sideIndex < 0) {
    if (int64_t{opponent->maxHealth} - opponent->health >= 2) return 0;
    since = WrappingSub(steps, opponent->engageStep);
  } else {
    if (strikeHits != 0) return 0;
    since = WrappingSub(steps, engageStep);
  }
  return since < kLastHealthSteps ? 1 : 0;
}

uint8_t Character::RollExchangeChance() {
  if (opponent == nullptr || opponent->sideIndex < 0 || exchangeArg != kReach) return 0;
  return AiRollChance(opponent, kExchangeChanceColumn);
}

uint8_t Character::CanBePushed() const {
  return UsesSpecialModel() == 0 && kind != 10 && objectTestResult == 0 ? 1 : 0;
}

int32_t Character::GetExchangeTarget() const {
  const Character* party = nullptr;
  if (sideIndex >= 0) {
    party = this;
  } else if (opponent != nullptr && opponent->sideIndex >= 0) {
    party = opponent;
  }
  return party != nullptr ? AiExchangeTarget(party) : 0;
}

int32_t Character::GetControllerDelaySteps() const {
  if (sideIndex < 0) return 0;
  return static_cast<int32_t>(int64_t{AiDelayMs(this)} * 60 / 1000);
}

uint8_t Character::SyncSpeedWithOpponent() {
  CharacterAction* current = CurrentActionOf(this);
  if (current != nullptr) current->speed = guest_data::kDefaultActionSpeed;
  if (opponent == nullptr || opponent->IsInStrikeAction() == 0) return 0;
  const int32_t remaining = WrappingSub(opponent->GetAnimationStepLength(), opponent->GetAnimationStep());
  if (current != nullptr) {
    current->speed = static_cast<float>(AnimationSteps(this)) / static_cast<float>(remaining > 0 ? remaining : 1);
  }
  return 1;
}

void Character::SyncSpeedWithControllerDelay() {
  CharacterAction* current = CurrentActionOf(this);
  if (current == nullptr) return;
  current->speed = guest_data::kDefaultActionSpeed;
  const int32_t delay = GetControllerDelaySteps();
  if (delay >= 1) current->speed = static_cast<float>(AnimationSteps(this)) / static_cast<float>(delay);
}
