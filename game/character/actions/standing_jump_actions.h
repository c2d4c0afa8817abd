#pragma once
// Jumps from standing (48 to 53): the jump back onto the ledge behind (48 to 50) and the hop in place with
// its turn (51 to 53).

#include "game/character/actions/table_action.h"

using Action48 = ActionClass<48>;

class Action49 final : public ActionClass<49> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action50 final : public ActionClass<50> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action51 final : public ActionClass<51> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

class Action52 final : public ActionClass<52> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action53 final : public ActionClass<53> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

void AddStandingJumpActions(ActionClassTable& table);
