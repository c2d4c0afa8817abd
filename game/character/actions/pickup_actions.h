#pragma once
// Pickups, held objects and the scripted animation: the short engaging action (171), the two ways of
// taking a pickup, an attachment (172 into 173) and a consumable (174 into 175), each holding the object
// in the hand while it fades until it is released, and the animation a command plays by name (176).

#include "game/character/actions/table_action.h"
#include "game/character/scripted_animation_action.h"

// The idle after five seconds of standing. It ends in the hold of 190, where an opponent within reach
// is what moves a character on; the player's character stands again instead, as the hold answers no
// command and the player could never move again.
class Action171 final : public ActionClass<171> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
};

using Action172 = ActionClass<172>;
using Action174 = ActionClass<174>;

class Action173 final : public ActionClass<173> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action175 final : public ActionClass<175> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

// Its animation and repetitions are written by Character::PlayScriptedAnimation before every use.
class Action176 final : public ActionClass<176>, public ScriptedAnimationFields {
 public:
  using ActionClass::ActionClass;
};

void AddPickupActions(ActionClassTable& table);
