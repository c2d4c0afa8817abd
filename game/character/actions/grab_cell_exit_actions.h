#pragma once
// Ways out of the grab cell (104 to 113): onto the ledge standing or running (104, 105), the lift to the
// ledge above (106 to 108), the drops in front of and behind the ledge (109, 110) and the push off with
// its run and leap (111 to 113). Several Exits look for a ledge above or below and go there instead.

#include "game/character/actions/table_action.h"

using Action104 = ActionClass<104>;

class Action105 final : public ActionClass<105> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
  void Exit() override;
};

class Action106 final : public ActionClass<106> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action107 = ActionClass<107>;
using Action108 = ActionClass<108>;

class Action109 final : public ActionClass<109> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action110 final : public ActionClass<110> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action111 final : public ActionClass<111> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action112 = ActionClass<112>;
using Action113 = ActionClass<113>;

void AddGrabCellExitActions(ActionClassTable& table);
