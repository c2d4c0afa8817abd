/*
 * Plays the strikes of an engaged character and settles what they do to the opponent. A strike
 * picks a variant, opens an exchange with BeginOpponentExchange at a distance that suits it, and
 * leads to follow-ups that inherit the variant. The variant is therefore an index shared between
 * actions: the animation lists built by the Init methods of 125, 126 and 127 must keep the same
 * order. exchangeState, set on either side during an exchange, later decides which reaction the
 * opponent is sent to. The weapon trail loaded by 125 is handed on to 126, which resets it.
 */
#include "game/character/actions/strike_actions.h"

#include <cstdint>
#include <initializer_list>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/world.h"

namespace {

// Exchange distances.
constexpr int32_t kCloseStrike = 0x19999;  // 1.6
// Distances are 16.16 fixed point, so 0x10000 is 1.0.
constexpr int32_t kMidStrike = 0x22147;    // 2.13
constexpr int32_t kFarStrike = 0x3C000;    // 3.75
constexpr int32_t kLongStrike = 0x140000;  // 20.0
// The variants of the main strike: 0 to 3 close, 4 from 2.13, 5 from 3.75.
constexpr uint32_t kCloseMask = 0xF;
constexpr uint32_t kMidMask = 0x10;
constexpr uint32_t kFarMask = 0x20;
// An opponent striking this early may still be asked to counter.
constexpr int32_t kCounterWindowSteps = 30;
// The closing strike looks 1.4 beyond the opponent and stops short of where it stood.
constexpr int32_t kCloseLookBeyond = 0x16666;
constexpr int32_t kStopShortLong = 0xE147;  // 0.88
constexpr int32_t kStopShortNear = 0x570A;  // 0.34
constexpr int32_t kReleaseSteps = 72;
constexpr int32_t kBufferedEngageSteps = 23;

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t candidate : ids) {
    if (id == candidate) return true;
  }
  return false;
}

// The mask without the variant's own bit, so that another variant than the last one is chosen.
uint32_t WithoutVariant(uint32_t mask, int32_t variant) {
  // Mask 0xF with variant 2 gives 0xB, leaving 0, 1 and 3. A variant of -1 leaves the mask whole;
  // the range test also keeps the shift defined.
  return variant >= 0 && variant < 32 ? mask & ~(uint32_t{1} << variant) : mask;
}

int32_t OpponentActionId(const Character& c) {
  // -1 matches no action id, so callers can compare the result without testing for an opponent
  // first.
  return c.opponent != nullptr ? c.opponent->GetCurrentActionId() : -1;
}

int32_t AbsoluteDistance(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return SaturateToInt32(static_cast<double>(d < 0 ? -d : d));
}

}  // namespace

void StrikeFollowUp::EnterAfterStrike() {
  InheritVariant();
  // This overrides the inherited variant, so it has to follow InheritVariant and precede the base
  // Enter.
  if (character->IsKind10() != 0 && character->previousAction == 148) UseVariant(5);
  CharacterAction::Enter();
}

void StrikeFollowUp::UpdateBufferedCommands() {
  Character& c = *character;
  // The command waits until step 23 and is then dropped whatever ChooseEngageAction decides, so it
  // is tried once.
  if (c.bufferedCommand == 14 && stepCount >= kBufferedEngageSteps) {
    c.ChooseEngageAction(148, 0);
    c.bufferedCommand = -1;
  }
  // An exchange buffered in the strike is settled once the opponent strikes; the buffer stays till then.
  if (c.bufferedCommand == 13) c.ResolveOpponentExchange(139, -1);
}

// The six extras stand for variants 0 to 5 in the order Enter's masks expect: four close ones,
// then mid, then far. An animation is repeated where a kind has fewer close strikes, so that each
// index stays filled. Kind 4 gets its main animation at 0xD999, which is 0.85.
void Action125::Init() {
  TableAction::Init();
  const Character& c = *character;
  if (c.IsKind4() != 0) SetAnimation(AnimationName(Anim(125)), 0xD999);
  if (c.IsKind10() != 0) {
    AddExtras({Anim(125, 1), Anim(125, 2), Anim(125, 3), Anim(125, 1), Anim(125, 4), Anim(125, 5)});
  } else if (c.IsKind4() != 0 || c.IsKind6() != 0) {
    AddExtras({Anim(125), Anim(125, 6), Anim(125, 7), Anim(125, 8), Anim(125, 4), Anim(125, 5)});
  } else {
    AddExtras({Anim(125), Anim(125, 6), Anim(125, 7), Anim(125), Anim(125, 4), Anim(125, 5)});
  }
}

void Action125::Enter() {
  Character& c = *character;
  // The strike is already the current action, so the distance tests would measure from where the last
  // exchange began: they measure from here, where this one begins.
  c.exchangeStartX = c.x;
  // Close means in reach, or near an opponent who is striking too, unless this character comes
  // from actions 120 to 122. The opponent is read after IsOpponentNear, which must therefore be
  // false when there is none.
  const bool close = c.IsOpponentInReach() != 0 ||
                     (c.WasInActions120To122() == 0 && c.IsOpponentNear() != 0 && c.opponent->IsInStrikeAction() != 0);
  int32_t distance = kMidStrike;
  if (close) {
    ChooseRandomVariant(WithoutVariant(kCloseMask, variant));
    distance = kCloseStrike;
  } else if (c.WasInActions120To122() != 0 && c.IsOpponentNear() == 0) {
    // Only a character coming from 120 to 122 with its opponent not near takes the far strike; the
    // remaining cases fall to the mid one.
    ChooseRandomVariant(kFarMask);
    distance = kFarStrike;
  } else {
    ChooseRandomVariant(kMidMask);
  }
  alternateTrack = 1;
  blendTime = guest_data::kBlendTimeA;
  c.BeginOpponentExchange(distance);
  CharacterAction::Enter();
  // Both are striking at once. An opponent in its first 30 steps may be asked to counter; if it is
  // later than that or the request fails, this side's exchangeState is set instead.
  if (IsOneOf(OpponentActionId(c), {125, 148})) {
    if (c.opponent->GetActionStepCount() < kCounterWindowSteps && c.AskOpponentToCounter() != 0) {
      c.ResetOpponentCounters(1);
    } else {
      c.exchangeState = 1;
    }
  }
  c.strikeAttempts = WrappingAdd(c.strikeAttempts, 1);
}

void Action125::Update() {
  CharacterAction::Update();
  Character& c = *character;
  PlaySwingSoundNearEnd();
  // The test is for equality, so the trail is loaded at one step and not on each Update after it.
  if (stepCount == StepsAtSpeed(guest_data::kModelDataLoadTime)) LoadStrikeTrail();
  if (c.IsKind10() != 0 && variant == 4 && stepCount == 23) JoltContact(80, -12000, 4, 4000, 4);
}

void Action125::Exit() {
  CharacterAction::Exit();
  // The follow-up keeps the strike's trail.
  if (PendingId() != 126) character->ResetModelTrail();
}

void Action126::Init() {
  TableAction::Init();
  const Character& c = *character;
  if (c.IsKind10() != 0) {
    AddExtras({Anim(126, 1), Anim(126, 2), Anim(126, 3), Anim(126, 1), Anim(126, 4), Anim(126, 5)});
  } else if (c.IsKind4() != 0 || c.IsKind6() != 0) {
    AddExtras({Anim(126), Anim(126, 6), Anim(126, 7), Anim(126, 8), Anim(126, 4), Anim(126, 9)});
  } else {
    AddExtras({Anim(126), Anim(126, 6), Anim(126, 7), Anim(126), Anim(126, 4), Anim(126, 9)});
  }
}

void Action126::Enter() {
  EnterAfterStrike();
  // Variants 0 and 3 share one animation for kind 10, hence the same jolt for both.
  if (character->IsKind10() != 0 && (variant == 0 || variant == 3)) JoltContact(83, -16000, 4, -18000, 8);
}

void Action126::Update() {
  CharacterAction::Update();
  UpdateBufferedCommands();
  if (stepCount == StepsAtSpeed(guest_data::kModelDataResetTime)) character->ResetModelTrail();
}

void Action126::Exit() {
  CharacterAction::Exit();
  // The action can end before the reset step in Update is reached, so the trail is reset here as
  // well.
  character->ResetModelTrail();
}

void Action127::Init() {
  TableAction::Init();
  const Character& c = *character;
  if (c.IsKind10() != 0) {
    // Kind 10 has one animation for all four close variants, repeated to keep 4 and 5 at their
    // indexes.
    AddExtras({Anim(127, 1), Anim(127, 1), Anim(127, 1), Anim(127, 1), Anim(127, 2), Anim(127, 3)});
  } else if (c.IsKind4() != 0 || c.IsKind6() != 0) {
    AddExtras({Anim(127), Anim(127, 4), Anim(127, 5), Anim(127, 6), Anim(127, 2), Anim(127, 7)});
  } else {
    AddExtras({Anim(127), Anim(127, 4), Anim(127, 5), Anim(127), Anim(127, 2), Anim(127, 7)});
  }
}

void Action127::Enter() {
  EnterAfterStrike();
  VibrateSelf();
}

void Action127::Update() {
  CharacterAction::Update();
  UpdateBufferedCommands();
}

void Action129::Enter() {
  CharacterAction::Enter();
  VibrateSelf();
}

void Action130::Enter() {
  CharacterAction::Enter();
  character->BeginOpponentExchange(kLongStrike);
  character->PlaySound(65);
}

void Action130::Exit() {
  CharacterAction::Exit();
  character->StartImpactEffect();
}

void Action132::Enter() {
  CharacterAction::Enter();
  character->BeginOpponentExchange(kLongStrike);
  if (character->opponent != nullptr) character->opponent->exchangeState = 1;
}

void Action132::Exit() {
  CharacterAction::Exit();
  Character& c = *character;
  // The striker's own exchangeState sends the opponent to 153. Otherwise its health decides: 2 or
  // more gives 154, 1 or less gives 156.
  if (Character* o = c.opponent) o->RequestAction(c.exchangeState != 0 ? 153 : o->health > 1 ? 154 : 156);
  c.PlaySound(78);
  c.UpdateAttachmentEffectsC();
}

void Action134::Enter() {
  Character& c = *character;
  // Without an opponent the strike has nothing to close on: it keeps its variant and does not move.
  const Character* o = c.opponent;
  const int32_t d = o != nullptr ? AbsoluteDistance(o->x, c.x) : 0;
  if (o != nullptr) {
    const int32_t clearance = c.GetClearanceAhead(WrappingAdd(d, kCloseLookBeyond), 3);
    // Kind 4 takes variant 1 when the clearance is not -1; otherwise the choice is between 0 and
    // 2.
    ChooseRandomVariant(c.IsKind4() != 0 && clearance != -1 ? 0x2 : 0x5);
  }
  CharacterAction::Enter();
  c.BeginOpponentExchange(kLongStrike);
  if (o == nullptr) return;
  const int32_t stop = variant == 1 || variant == 2 ? kStopShortLong : kStopShortNear;
  // The distance was measured before the exchange began. With d at 2.0 and variant 1 the character
  // covers 2.0 - 0.88 = 1.12.
  c.SetSpeedToCoverDistance(WrappingSub(d, stop));
}

void Action135::Enter() {
  InheritVariant();
  if (character->opponent != nullptr) character->opponent->Defeat();
  CharacterAction::Enter();
  character->PlaySound(variant != 0 ? 104 : 77);
}

void Action135::Exit() {
  // The player and its double let go of the opponent whatever comes next.
  if (character->IsKind4() != 0 || character->IsKind6() != 0) ReplacePendingAction(136);
  CharacterAction::Exit();
}

void Action136::Enter() {
  InheritVariant();
  // Animations come in pairs, one per facing: inherited variant 1 becomes 2 when facing is -1 and
  // 3 when it is 1. An inherited -1 stays out of range, and UseVariant leaves it at -1.
  UseVariant(2 * variant + FacingIndex());
  CharacterAction::Enter();
}

void Action136::Update() {
  CharacterAction::Update();
  if (stepCount != kReleaseSteps) return;
  character->actionFlags &= ~kActionSideMark;
  character->PlaySound(47);
}

void Action136::Exit() {
  CharacterAction::Exit();
  // Cleared last, so the opponent stays available throughout the action and the base Exit.
  character->opponent = nullptr;
}

void Action137::Enter() {
  CharacterAction::Enter();
  character->MatchSpeedToControllerDelay();
}

void Action148::Init() {
  TableAction::Init();
  if (character->IsKind10() != 0) {
    AddExtras({Anim(148, 1)});
  } else {
    AddExtras({Anim(148), Anim(148, 2), Anim(148, 3), Anim(148, 4)});
  }
}

void Action148::Enter() {
  Character& c = *character;
  ChooseRandomVariant(WithoutVariant(0xFFFFFFFFu, variant));
  CharacterAction::Enter();
  c.BeginOpponentExchange(kCloseStrike);
  c.exchangeReadiness = WrappingAdd(c.exchangeReadiness, 1);
  // Coming from 140 the strike answers a parry and gets an extra hit sound, except for the player
  // on the last parry.
  if (c.previousAction == 140 && !IsPlayerOnLastParry()) {
    PlayAnswerHit(AnswerHitSound());
    if (c.IsKind5() != 0) c.PlaySound(73);
  }
}

void Action148::Update() {
  CharacterAction::Update();
  PlaySwingSoundNearEnd();
  // Half the step count 125 waits for: where that loads its trail at step 20, this one does at
  // step 10.
  if (stepCount == StepsAtSpeed(guest_data::kModelDataLoadTime) / 2) LoadStrikeTrail();
}

void Action148::Exit() {
  CharacterAction::Exit();
  // Kind 4 leaves the world's time scale as it is; for other kinds the end of the strike restores
  // it.
  if (character->IsKind4() == 0 && character->world != nullptr) character->world->ResetTimeScale();
}

void AddStrikeActions(ActionClassTable& table) {
  AddActionClasses<Action125, Action126, Action127, Action128, Action129, Action130, Action131, Action132,
                   Action133, Action134, Action135, Action136, Action137, Action138, Action148>(table);
}
