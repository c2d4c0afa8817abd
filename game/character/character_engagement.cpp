// Duels between characters of opposing sides: engaging, resolving a strike against the defender, scoring
// the button exchange of action 150 and ending a defeated character.
#include <cstdint>

#include "game/character/action_registry.h"
#include "game/character/ai_answers.h"
#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"
#include "game/world/collision_map.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kPushDistance = 0xF333;  // 0.95: a strike this close pushes the defender back
constexpr int32_t kKnockBack = 26214;      // 0.4
// With length 20, a strike at step 14 has 6 steps left and is answered; at step 15 it no longer
// is.
constexpr int32_t kRemainingToAnswer = 5;  // a strike is answered only with more steps left than this
constexpr int32_t kContestLead = 4;        // the button exchange goes on while the counts differ by this
constexpr int32_t kContestSettleSteps = 17;
constexpr int32_t kPlayerDefeatsCounter = 2;
constexpr int32_t kOtherDefeatsCounter = 10;
constexpr int32_t kBelowDepth = -0x10000;  // -1.0: effects placed in front of the scene
constexpr uint32_t kExchangeCommand = 14;

bool InRange(int32_t id, int32_t first, int32_t last) {
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

bool IsPlayerWithOption(const Character* c) { return c->kind == 4 && c->recordOption != 0; }

// Stops the character's contest sound and lets go of its slot.
void DropExchangeSound(Character* c) {
  // Clearing the pointer makes a second call do nothing, so the hold is given back once.
  if (c == nullptr || c->exchangeSound == nullptr) return;
  c->StopSound(c->exchangeSound);
  c->exchangeSound->keep_count -= 1;
  c->exchangeSound = nullptr;
}

void RaiseCounter(World* world, int32_t counter) {
  if (world != nullptr && world->stats != nullptr) ++world->stats->words[counter];
}

// The engage itself; `follow` lets a special-model character make the player engage its own reachable
// opponent. That follow-up engages once: a second level could bounce between two such characters forever.
uint8_t Engage(Character* self, Character* o, bool follow) {
  // Set before any test, so the opponent changes even when the engage is refused below.
  self->opponent = o;
  if (self->IsInActions115To162() != 0) return 0;
  // Only the first engage stamps engageStep; later ones keep the old step.
  if (self->engagedOnce == 0) {
    self->engagedOnce = 1;
    self->engageStep = self->world != nullptr ? static_cast<int32_t>(self->world->stepCount) : 0;
  }
  // Action 190 leads to 117, action 21 to 121 while the mapped command is held and otherwise to
  // 116, and the rest to 115.
  const int32_t current = self->GetCurrentActionId();
  int32_t next = 115;
  if (current == 190) {
    next = 117;
  } else if (current == 21) {
    if (self->IsCommandActive(static_cast<uint32_t>(self->MapCommandToFacing(1))) != 0) {
      next = 121;
    } else {
      // A kind-6 duel starts from the run only against an opponent already engaged.
      if ((self->kind == 6 || (o != nullptr && o->kind == 6)) && (o == nullptr || o->IsInActions115To162() == 0))
        return 0;
      next = 116;
    }
  }
  self->RequestAction(next);
  if (follow && self->UsesSpecialModel() != 0 && o != nullptr && IsPlayerWithOption(o)) {
    // The follow-up's result is dropped: the return value speaks for self alone.
    if (Character* p = o->FindReachableOpponent()) Engage(o, p, false);
  }
  return 1;
}

}  // namespace

uint8_t Character::EngageOpponent(Character* other) { return Engage(this, other, true); }

uint8_t Character::EngageReachableOpponent() {
  if (recordOption == 0) return 0;
  Character* p = FindReachableOpponent();
  return p != nullptr ? EngageOpponent(p) : 0;
}

uint8_t Character::TryEngageOpponent(int32_t /*target*/, int32_t /*argument*/) { return EngageReachableOpponent(); }

// Runs on the defender. It picks the defender's answer and writes the verdict into the striker's
// exchangeState, which the striker later reads in ResolveExchangeOutcome. Returns 1 when an action
// was requested.
uint8_t Character::ResolveOpponentExchange(int32_t target, int32_t argument) {
  Character* o = opponent;
  if (o != nullptr && o->IsInStrikeAction() != 0 &&
      WrappingSub(o->GetAnimationStepLength(), o->GetAnimationStep()) > kRemainingToAnswer) {
    const int32_t strike = o->GetCurrentActionId();
    // Strikes 130 and 132 are settled before the tests below, so they lead neither to a button
    // exchange nor to a push.
    if (strike == 130) {
      o->exchangeState = 1;
      RequestAction(149);
      return 1;
    }
    if (strike == 132) {
      o->exchangeState = 1;
      RequestAction(target);
      return 1;
    }
    if (exchangeReadiness >= 2 && o->exchangeReadiness >= 2 && kind != 10 && o->kind != 10) {
      RequestAction(target);
      // The striker becomes the leader, and StepButtonExchange compares the counts only on a
      // leader's side.
      o->exchangeLeader = 1;
      o->exchangeSteps = 0;
      o->opponentCounter = 0;
      o->exchangeState = 4;
      ResetOpponentCounters(0);
      return 1;
    }
    RequestAction(target);
    const int32_t current = GetCurrentActionId();
    const bool close = (current == 118 || current == 119) && GetOpponentDistance() < kPushDistance;
    // State 3 pushes the defender back and needs action 118 or 119, a distance under 0.95 and both
    // sides pushable; otherwise the strike counts as answered, state 1.
    o->exchangeState = close && CanBePushed() != 0 && o->CanBePushed() != 0 ? 3 : 1;
    return 1;
  }
  if (argument == -1) return 0;
  // Here argument is a code, not an action id. A buffered command up to 13 is kept, while none
  // (-1) or a higher one becomes 13: 5 stays, 14 turns into 13.
  if (argument == -2) {
    if (bufferedCommand == -1 || bufferedCommand > 13) bufferedCommand = 13;
    return 0;
  }
  // A strike of its own that already has a verdict is not interrupted by the fallback action.
  if (IsInStrikeAction() != 0 && exchangeState != 0) return 0;
  RequestAction(argument);
  return 1;
}

// Runs on the striker and acts on the verdict the defender left. State 0 means that no answer
// came, so the strike lands.
uint8_t Character::ResolveExchangeOutcome(int32_t target, int32_t argument) {
  switch (exchangeState) {
    case 4:
      RequestAction(150);
      if (opponent != nullptr) opponent->RequestAction(150);
      break;
    case 3:
      RequestAction(129);
      break;
    case 2:
      RequestAction(target);
      break;
    case 0:
      // LandStrike reads the current action to choose its hint, so it comes before the request for
      // the target.
      LandStrike();
      RequestAction(target);
      break;
    default:
      // The sideIndex test comes first, so a character without a side never rolls for the counter.
      RequestAction(sideIndex >= 0 && AiRollCounterChance(this) != 0 ? 128 : argument);
      break;
  }
  return 1;
}

// Applies an unanswered strike according to what the opponent is doing: duelling, hanging on a
// grab cell or anything else.
void Character::LandStrike() {
  Character* o = opponent;
  if (o == nullptr || !IsAlignedWith(*o) || IsWithinExchangeRange() == 0) return;
  const int32_t answer = o->GetCurrentActionId();
  // These returns come before strikeHits is raised, so a strike without effect is not counted.
  if (InRange(answer, 186, 188) || answer == 132) return;
  if ((o->UsesSpecialModel() != 0 && answer == 159) || o->health <= 0) return;
  strikeHits += 1;
  if (InRange(answer, 115, 162)) {
    // On the last health point the opponent goes to 160 or is defeated; with more it goes to 159.
    if (o->health < 2) {
      if (o->IsLastHealthWithinTime() != 0) {
        o->RequestAction(160);
      } else {
        o->Defeat();
      }
    } else {
      o->RequestAction(159);
      // The point is taken from the striker itself, not from o: hitting a kind-6 opponent costs
      // the character its own health.
      if (o->kind == 6) LoseHealthPoint();
    }
  } else if (answer == 86 || answer == 106) {
    SnapFixedToCell(&o->x, &o->y);
    // Pushed 0.4 against its own facing: with facing 1, a snapped x of 5.0 becomes 4.6.
    o->x = WrappingSub(o->x, WrappingMul(o->facing, kKnockBack));
    o->RequestAction(30);
    o->LoseHealthPoint();
  } else if (InRange(answer, 87, 105)) {
    o->RequestAction(109);
    o->LoseHealthPoint();
  } else if (IsPlayerWithOption(o) && o->health >= 2) {
    o->RequestAction(159);
  } else {
    // Outside a duel only a kind-4 character with recordOption and at least 2 health survives the
    // hit; others fall whatever their health.
    o->Defeat();
  }
  if (IsPlayerWithOption(o) && world != nullptr) world->ShowHint(GetCurrentActionId() == 148 ? 5 : 3);
}

// Each side counts its own presses here, but only the leader compares the counts and moves both
// characters on.
void Character::StepButtonExchange() {
  if (IsCommandStarted(kExchangeCommand) != 0) {
    opponentCounter += 1;
    UpdateAttachmentEffects();
  }
  Character* o = opponent;
  if (exchangeLeader != 0 && o != nullptr) {
    const int32_t target = o->GetExchangeTarget();
    const int32_t b = opponentCounter;
    const int32_t c = o->opponentCounter;
    const int64_t lead = int64_t{b} - c;
    // With counts of 9 and 5 the lead is 4 and the contest goes on if both are below the target;
    // 10 against 5 ends it.
    if ((lead < 0 ? -lead : lead) <= kContestLead && b < target && c < target) {
      const CharacterAction* contest = registry != nullptr ? registry->GetAction(150) : nullptr;
      const int32_t standing = b < c ? 0 : b == c ? 1 : 2;
      // The variant shows whether the leader is behind (0), level (1) or ahead (2). Action 150 is
      // requested again only when that has changed and more than 17 steps have passed, so quick
      // swings do not restart it each step.
      if (contest != nullptr && contest->stepCount > kContestSettleSteps && contest->variant != standing) {
        RequestAction(150);
        o->RequestAction(150);
      }
    } else {
      // A tie goes to the leader: if both reach the target with equal counts, the leader gets 151
      // and the other 152.
      RequestAction(b >= c ? 151 : 152);
      o->RequestAction(b >= c ? 152 : 151);
      DropExchangeSound(this);
      DropExchangeSound(o);
    }
  }
  exchangeSteps += 1;
}

void Character::CheckExchangePartner() {
  if (opponent == nullptr || health <= 0 || kind != 4) return;
  const int32_t current = GetCurrentActionId();
  // Only action 118 and actions 143 to 146 are broken off when the opponent is dead or no longer
  // aligned.
  if (current != 118 && !InRange(current, 143, 146)) return;
  if (opponent->health == 0 || !IsAlignedWith(*opponent)) RequestAction(163);
}

void Character::Defeat() {
  // A character without a maximum health cannot be defeated, and its health stays untouched.
  if (maxHealth <= 0) return;
  health = 0;
  RequestAction(IsInActions115To162() != 0 ? 161 : 162);
}

void Character::HandleDefeat() {
  // timedSoundStart doubles as the mark that the defeat was handled: once it is stamped, later
  // calls return here, so counters and awards are not repeated.
  if (timedSoundStart != -1) return;
  timedSoundStart = world != nullptr ? static_cast<int32_t>(world->stepCount) : 0;
  if (kind == 6) {
    // The player's double falls: the duel is lost for the player too.
    Character* player = world != nullptr ? world->player : nullptr;
    const int32_t at = player != nullptr ? player->GetCurrentActionId() : -1;
    // Actions 161, 162 and 178 are left alone, so a player already in one of them is not defeated
    // again.
    if (player != nullptr && at != 161 && at != 162 && at != 178) player->Defeat();
  } else if (kind == 4) {
    RaiseCounter(world, kPlayerDefeatsCounter);
  } else {
    RaiseCounter(world, kOtherDefeatsCounter);
    ArchiveManager* archives = GetArchiveManager();
    if (kind == 10 && world != nullptr && world->levelInfo != nullptr && archives != nullptr &&
        world->levelInfo->fileId != -1 &&
        world->levelInfo->fileId == archives->FindFile(guest_data::kKind10AchievementLevelName)) {
      world->AwardAchievement(4);
    }
  }
  // The value is worked out before RemoveFromPlay, and only for a character with a side and an AI
  // controller.
  if (sideIndex >= 0 && HasAiController(this) != 0) {
    defeatValue = AiDefeatValue(this);
    if (defeatBonusFlag != 0) defeatValue = WrappingAdd(defeatValue, AiDefeatBonus(this));
  }
  if (kind != 7 && UsesSpecialModel() == 0) StartNamedModelAtFeet();
  RemoveFromPlay();
  defeatMark = 0;
}

// Ends the character through action 189 instead of the defeat actions 161 and 162 that Defeat
// requests.
void Character::Vanish() {
  health = 0;
  SetShown(0);
  SetTimeOrLink(nullptr);
  RequestAction(189);
  RemoveFromPlay();
}

void Character::CheckCaughtByPlayer() {
  if (health <= 0) return;
  Character* player = world != nullptr ? world->player : nullptr;
  if (player != nullptr) {
    if (player->health == 0) {
      // The product is negative when the player stands behind: with facing 1, x at 5.0 and the
      // player at 4.0 it is below zero. The 64-bit difference cannot overflow.
      Defeat();
    } else if (recordOption != 0 && IsAlignedWith(*player) && IsInActions115To162() == 0 &&
               player->IsInActions115To162() == 0 && (int64_t{player->x} - x) * facing < 0) {
      player->health = player->maxHealth;
      player->RequestAction(170);
      world->StartEffectAt(7, -1, x, y, kBelowDepth);
      world->StopEffectAt(9, x, WrappingAdd(y, 0x10000), kBelowDepth);
      Vanish();
      world->AwardAchievement(10);
    }
  }
  // Also reached after Defeat or Vanish above, so shown is tested again before the effect is
  // placed.
  if (shown != 0 && world != nullptr) {
    int32_t cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    world->StopEffectAt(3, cx, cy, kBelowDepth);
  }
}

void Character::RequestSpecialModelAction() {
  if (UsesSpecialModel() == 0) return;
  // Kind 9 gets action 132 only once its health is 3 or less.
  if (kind == 9 && health >= 4) return;
  RequestAction(132);
}
