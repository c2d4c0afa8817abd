#pragma once
// Defeat, the ground and the level's end: the defeat action (178) that sends a lying character into the
// fall its floor calls for (180 into 182, 181 into 183, or 182), a fresh hit on the ground (179), the two
// edge-tested ground falls (184, 185), the exit through a linked object (186 or 187, then 188, which
// completes the level), and the states the core holds a character in while something else drives it
// (177 with a controller, 189 after the level or the controller, 190 for a hidden start).

#include "game/character/actions/engaged_action.h"

using Action177 = ActionClass<177>;
using Action179 = ActionClass<179>;
using Action183 = ActionClass<183>;
using Action187 = ActionClass<187>;
using Action190 = ActionClass<190>;

class Action178 final : public ActionClass<178> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action180 final : public ActionClass<180> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action181 final : public ActionClass<181> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action182 final : public ActionClass<182> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

// The ground falls share their Enter; only where the edge is looked for differs.
class GroundFallAction : public EngagedAction {
 public:
  using EngagedAction::EngagedAction;

 protected:
  void EnterGroundFall(bool behind, int32_t search);
};

class Action184 final : public ActionClass<184, GroundFallAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action185 final : public ActionClass<185, GroundFallAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action186 final : public ActionClass<186> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action188 final : public ActionClass<188> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action189 final : public ActionClass<189> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

void AddDefeatActions(ActionClassTable& table);
