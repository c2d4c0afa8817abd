#pragma once
// The fall start (30), the duck under a low ceiling (31) and the low stance held with command 10: its
// entry (32), the held state (33), its move (34) and the ways back to standing (35, 36).

#include "game/character/actions/table_action.h"

class Action30 final : public ActionClass<30> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

using Action31 = ActionClass<31>;
using Action32 = ActionClass<32>;

class Action33 final : public ActionClass<33> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action34 final : public ActionClass<34> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

using Action35 = ActionClass<35>;
using Action36 = ActionClass<36>;

void AddLowStanceActions(ActionClassTable& table);
