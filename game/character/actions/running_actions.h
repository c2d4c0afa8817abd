#pragma once
// The run and what leads out of it: the start (20), the run cycle (21), the stops (22, 23), the run jump
// (24, 25) and the turn back (26 to 29). The run's stop point, start x, distance and origin action are
// the character's runStopX, markedX, markedTravel and markedAction; its jump class is autoDirection.

#include <cstdint>

#include "game/character/actions/table_action.h"

// The two stops: footsteps on one phase of the animation, and the hand-over to Action15 near the stop
// point.
class RunStop : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  void StopAtPoint(int32_t sound_phase);
};

class Action20 final : public ActionClass<20> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action21 final : public ActionClass<21> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;
};

class Action22 final : public ActionClass<22, RunStop> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action23 final : public ActionClass<23, RunStop> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

using Action24 = ActionClass<24>;

class Action25 final : public ActionClass<25> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
  void Exit() override;

  uint8_t falling = 0;       // the action carries the character in its own fall
  uint32_t fallCounter = 0;  // Updates since that fall began
};

class Action26 final : public ActionClass<26> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

using Action27 = ActionClass<27>;
using Action28 = ActionClass<28>;
using Action29 = ActionClass<29>;

void AddRunningActions(ActionClassTable& table);
