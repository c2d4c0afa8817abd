// The per-step hooks of Character::Update, and which routine each one runs, settled here in one place:
//
//   StepHook1         UpdateNamedModel: busy while the named model's animation plays
//   StepHook2         UpdateBodyEffects
//   StepHook3         UpdateContactSounds, except for a character whose kind hook runs
//                     UpdateEngagedEffects: that routine keeps its contact sound, so a character never
//                     has two routines counting loopSoundCountdown down in one step
//   StepKind6         UpdateEngagedEffects: the player's double fights the player
//   StepKind7         UpdateAttachmentBinding
//   StepSpecialModel  CheckExchangePartner (it acts for the player only), UpdateEngagedEffects and
//                     UpdateAttachmentBinding: the second attachment, and kind 9's own contact sounds,
//                     exist only with the special model
//   StepKind10        CheckCaughtByPlayer
//
// Character::Update picks the kind hook: kind 6, kind 7, otherwise the special model, otherwise kind 10;
// a player (kind 4) of no special model runs CheckExchangePartner alone.
#include "game/character/character.h"

namespace {

// Whether the character's kind hook runs UpdateEngagedEffects, by Character::Update's choice of hook.
bool RunsEngagedEffects(const Character& c) {
  if (c.kind == 6) return true;
  if (c.kind == 7) return false;
  return c.UsesSpecialModel() != 0;
}

}  // namespace

uint8_t Character::StepHook1() { return UpdateNamedModel(); }

void Character::StepHook2() { UpdateBodyEffects(); }

void Character::StepHook3() {
  if (!RunsEngagedEffects(*this)) UpdateContactSounds();
}

void Character::StepKind6() { UpdateEngagedEffects(); }

void Character::StepKind7() { UpdateAttachmentBinding(); }

void Character::StepSpecialModel() {
  CheckExchangePartner();
  UpdateEngagedEffects();
  UpdateAttachmentBinding();
}

void Character::StepKind10() { CheckCaughtByPlayer(); }
