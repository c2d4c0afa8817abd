#pragma once
// How an exchange ends: the pause that keeps the commands for later (158), the hit that costs a health
// point (159), the blow that leaves no health (160) with the loser's falls (161, 162), and the winner's
// closing move (163).

#include <cstdint>

#include "game/character/actions/engaged_action.h"

// The hits share their start: the blend by the previous action, the contact as opponent, the turn
// towards it.
class HitAction : public EngagedAction {
 public:
  using EngagedAction::EngagedAction;

 protected:
  void BeginHit();
};

class Action158 final : public ActionClass<158, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action159 final : public ActionClass<159, HitAction> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
  void Exit() override;

  // A kind-7 character alternates between a chosen variant and its special animation.
  int32_t alternation = 1;
  int32_t specialAnimation = -1;  // -1 when the model lacks it
  uint8_t slowed = 0;
};

class Action160 final : public ActionClass<160, HitAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action161 final : public ActionClass<161, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;

  uint8_t attachmentEffects = 1;
};

class Action162 final : public ActionClass<162, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action163 final : public ActionClass<163, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

void AddHitOutcomeActions(ActionClassTable& table);
