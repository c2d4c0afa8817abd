/*
 * Runs the contest of counters between two opponents, and the hits and the taunt around it. The
 * overrides run the shared base step and add their own sounds, vibration and changes to the
 * character. The contest can enter itself again, and each entry picks its variant afresh while the
 * updates hand progress to the character. What must outlast one entry, such as the held sound,
 * therefore lives on the character and not in the action.
 */
#include "game/character/actions/counter_contest_actions.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kContestHint = 26;
constexpr int32_t kContestSound = 90;
constexpr int32_t kKind5TauntSound = 91;
constexpr int32_t kContestCloseIn = 0xDC28;  // 0.86 in front of the opponent
constexpr int32_t kContestMoveMs = 250;

}  // namespace

void Action150::Enter() {
  Character& c = *character;
  int32_t r = c.CompareCounterWithOpponent();
  if (c.previousAction != 150) {
    // A first entry rather than a restart: the initiator starts behind, its opponent ahead.
    r = c.exchangeLeader == 0 ? 2 : 0;
    if (c.IsKind4() != 0 && c.world != nullptr) c.world->ShowHint(kContestHint);
  }
  UseVariant(r);
  CharacterAction::Enter();
  c.StopMotion();
  if (c.exchangeLeader != 0) {
    c.StartTimedMove(kContestMoveMs);
    // Only the side with exchangeLeader set is moved: facing 1 with the opponent at 2.0 puts it at
    // 1.14, facing -1 at 2.86.
    if (c.opponent != nullptr) c.x = WrappingSub(c.opponent->x, WrappingMul(c.facing, kContestCloseIn));
  }
  VibrateSelf();
  // A restart finds the sound still held and does not start a second one.
  if (c.exchangeSound == nullptr && c.exchangeLeader != 0) c.exchangeSound = KeepSound(kContestSound);
}

void Action150::Update() {
  CharacterAction::Update();
  character->UpdateCounterContest();
  VibrateSelf(0x1000);
}

void Action152::Enter() {
  CharacterAction::Enter();
  if (character->IsKind4() != 0 && character->world != nullptr) character->world->ClearHudScreens();
}

void Action152::Update() {
  CharacterAction::Update();
  Character& c = *character;
  // The division drops the remainder, so a length of 30 steps plays the sound at step 7.
  if (stepCount == StepLength() / 4) c.PlaySound(c.IsKind4() != 0 || c.IsKind6() != 0 ? 99 : 87);
}

void Action153::Update() {
  CharacterAction::Update();
  character->StartEffectAhead();
}

void Action154::Enter() {
  CharacterAction::Enter();
  character->LoseHealthPoint();
  character->PlaySound(HitSound(true));
}

void Action154::Exit() {
  CharacterAction::Exit();
  Character* o = character->opponent;
  // Tests the opponent's health, not that of the character hit, and only once the hit action is
  // left.
  if (o != nullptr && o->kind == 9 && o->health == 3) o->RunKind9Sequence();
}

void Action156::Enter() {
  CharacterAction::Enter();
  Character& c = *character;
  c.health = 0;
  VibrateSelf(0x7FFF, 200);
  c.PlaySound(43);
  c.timedSoundNumber = 26;
}

void Action157::Init() {
  TableAction::Init();
  AddExtras({character->IsKind10() != 0 ? Anim(157, 1) : Anim(157)});
}

void Action157::Enter() {
  // All bits set makes every extra a candidate, since ChooseRandomVariant trims the mask to the
  // count.
  ChooseRandomVariant(0xFFFFFFFFu);
  CharacterAction::Enter();
  Character& c = *character;
  c.followUpEntries = WrappingAdd(c.followUpEntries, 1);
  if (c.IsKind10() != 0) {
    c.PlaySound(75);
  } else if (c.IsKind5() != 0) {
    // The slot is the contest's too: a sound still held there is let go rather than lost.
    DropSound(c.exchangeSound);
    c.exchangeSound = KeepSound(kKind5TauntSound);
  }
}

void Action157::Exit() {
  CharacterAction::Exit();
  // Other kinds store nothing in this slot during the taunt, so what it holds is left alone for
  // them.
  if (character->IsKind5() != 0) DropSound(character->exchangeSound);
}

void AddCounterContestActions(ActionClassTable& table) {
  AddActionClasses<Action150, Action151, Action152, Action153, Action154, Action155, Action156, Action157>(table);
}
