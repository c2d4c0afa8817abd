#pragma once
// Walking from standing (1, the first step 2, the alternating steps 3 and 4, the edge step 5) and the
// alignment moves ahead and behind (16, 17), which cover the character's move distance in one run of
// their animation and then request its follow-up action.

#include "game/character/actions/table_action.h"

// The steps' footstep at half their animation.
class WalkStep : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  void PlayFootstep();
  // The footstep on the step at half the current animation's length in steps.
  void PlayFootstepAtHalf();
};

class Action1 final : public ActionClass<1> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action2 final : public ActionClass<2, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action3 final : public ActionClass<3, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
  void Exit() override;
};

class Action4 final : public ActionClass<4, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action5 final : public ActionClass<5, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

class Action16 final : public ActionClass<16, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action17 final : public ActionClass<17, WalkStep> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

void AddWalkingActions(ActionClassTable& table);
