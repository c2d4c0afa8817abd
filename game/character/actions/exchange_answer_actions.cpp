/*
 * Plays the defender's replies to a strike, with the world slowed for the player during part of
 * them. Action 139 draws a parry variant from the opponent's strike, and 140 takes that variant
 * over, waits for the strike to end and picks the next action from the opponent's exchangeState
 * and the character's actionLatch. Slow motion begun in 139 runs on through 140 into 141 and ends
 * when 141 is left; leaving the chain earlier ends it at that exit. 139 and 143 clear the latch on
 * entry, so only a command given after that counts.
 */
#include "game/character/actions/exchange_answer_actions.h"

#include <algorithm>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kSlowMotionScale = 0x4000;  // 0.25
constexpr int32_t kCounterHitCountdown = 78;
constexpr float kParryBlendUnits = 100.0f;

void SlowWorld(Character& c) {
  if (c.world != nullptr) c.world->UpdateTimeScale(kSlowMotionScale);
}

// The player's slow motion ends unless the exchange goes on into `next`.
void EndSlowMotionUnless(Character& c, int32_t pending, int32_t next) {
  // The kind test keeps another character's exit from ending the player's slow motion.
  if (c.IsKind4() != 0 && pending != next && c.world != nullptr) c.world->ResetTimeScale();
}

}  // namespace

void Action139::Enter() {
  Character& c = *character;
  // From the stance (118) the parry starts without a blend, otherwise it blends over 100 units.
  blendTime = c.previousAction == 118 ? 0.0f : kParryBlendUnits * guest_data::kBlendUnit;
  alternateTrack = 1;
  // Without an opponent no variant is drawn here. The draw comes before the last-variant test,
  // which has to judge the new variant.
  Character* o = c.opponent;
  // The answers that fit the opponent's strike.
  if (o != nullptr) ChooseRandomVariant(static_cast<uint32_t>(o->GetVariantFollowUp()));
  // The player's last answer turns the strike's end into its target.
  if (o != nullptr && o->exchangeState != 0 && IsPlayerOnLastVariant()) o->exchangeState = 2;
  CharacterAction::Enter();
  c.SyncSpeedWithOpponent();
  c.actionLatch = 0;
  c.exchangeMark = 0;
}

void Action139::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // The time is converted at this action's speed, so a faster parry reaches the slow motion at an
  // earlier step.
  if (c.GetAnimationStep() == StepsAtSpeed(guest_data::kSlowMotionTime) && IsPlayerOnLastVariant()) SlowWorld(c);
}

void Action139::Exit() {
  CharacterAction::Exit();
  EndSlowMotionUnless(*character, PendingId(), 140);
}

void Action140::Enter() {
  const CharacterAction* previous = registry->GetAction(character->previousAction);
  // The previous action's object still holds the variant it played; -1 stands for no such action.
  variant = previous != nullptr ? previous->variant : -1;
  CharacterAction::Enter();
}

void Action140::Update() {
  CharacterAction::Update();
  Character& c = *character;
  const Character* o = c.opponent;
  // Nothing is chosen while the opponent's strike lasts.
  if (o != nullptr && o->IsInStrikeAction() != 0) return;
  // State 3 goes first: a latched command is not looked at when the opponent is in it.
  if (o != nullptr && o->exchangeState == 3) {
    c.RequestAction(142);
  } else if (c.actionLatch != 0) {
    c.ChooseEngageAction(148, 0);
  } else {
    c.RequestAction(141);
  }
}

void Action140::Exit() {
  CharacterAction::Exit();
  EndSlowMotionUnless(*character, PendingId(), 141);
}

void Action141::Enter() {
  Character& c = *character;
  // For the player's last parry variant 139 starts the slow motion itself, so neither that nor the
  // hit's feedback is repeated here.
  const bool last = IsPlayerOnLastParry();
  if (c.IsKind4() != 0 && !last) SlowWorld(c);
  InheritVariant();
  CharacterAction::Enter();
  if (!last) PlayAnswerHit(AnswerHitSound());
}

void Action141::Exit() {
  CharacterAction::Exit();
  Character& c = *character;
  // Set on each exit, for every kind and whatever action follows.
  c.aiCountdownA = kCounterHitCountdown;
  if (c.IsKind4() != 0 && c.world != nullptr) c.world->ResetTimeScale();
}

void Action142::Enter() {
  CharacterAction::Enter();
  PlayAnswerHit(100);
}

void Action143::Enter() {
  CharacterAction::Enter();
  character->actionLatch = 0;
  character->exchangeMark = 0;
}

void Action145::Update() {
  CharacterAction::Update();
  character->ResolveOpponentExchange(139, -1);
}

void Action149::Init() {
  TableAction::Init();
  // Comes after the table's set-up, so that this choice for characters other than kind 4 is made
  // last.
  if (character->IsKind4() == 0) SetAnimation(AnimationName(Anim(149)), 0x10000);
}

void Action149::Enter() {
  Character& c = *character;
  // Variant 1 answers action 130 alone; a missing opponent gives variant 0.
  UseVariant(c.opponent != nullptr && c.opponent->GetCurrentActionId() == 130 ? 1 : 0);
  CharacterAction::Enter();
  // The factor applies only when the sync reports success, and the cap comes after it, so the
  // product cannot pass the maximum.
  if (c.SyncSpeedWithOpponent() != 0) speed = std::min(speed * guest_data::kSyncSpeedFactor, guest_data::kSyncSpeedMax);
}

void AddExchangeAnswerActions(ActionClassTable& table) {
  AddActionClasses<Action139, Action140, Action141, Action142, Action143, Action144, Action145, Action146,
                   Action147, Action149>(table);
}
