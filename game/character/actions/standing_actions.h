#pragma once
// Standing and turning: the standing action every character returns to (0), the second standing action
// (9), the turn from standing (6, then 7 or 8) and the turn before an alignment move (18, 19).

#include <cstdint>

#include "game/character/actions/table_action.h"

class Action0 final : public ActionClass<0> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Update() override;
  void Exit() override;

  uint32_t idleTimestamp = 0;  // the clock (ms) when Action0 was entered from another action (or first)
  uint8_t timerStarted = 0;    // set by the first entry
  uint8_t entryFlag = 0;       // entered from a step or an alignment move
};

class Action6 final : public ActionClass<6> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
  void Exit() override;
};

using Action7 = ActionClass<7>;
using Action8 = ActionClass<8>;

class Action9 final : public ActionClass<9> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

using Action18 = ActionClass<18>;

class Action19 final : public ActionClass<19> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

void AddStandingActions(ActionClassTable& table);
