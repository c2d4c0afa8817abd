#pragma once
// Landings that end at the grab cell (86 to 92): the landing on a ledge by its side (86), the catch that
// turns the character round (87 to 89) and the catch from behind (90 to 92).

#include "game/character/actions/table_action.h"

class Action86 final : public ActionClass<86> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action87 final : public ActionClass<87> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

using Action88 = ActionClass<88>;
using Action89 = ActionClass<89>;

class Action90 final : public ActionClass<90> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action91 = ActionClass<91>;
using Action92 = ActionClass<92>;

void AddLedgeLandingActions(ActionClassTable& table);
