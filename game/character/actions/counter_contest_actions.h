#pragma once
// After an exchange: the counter contest both characters enter together (150) with its two endings (151
// won or level, 152 lost), the footwork with dust (153), the hit that costs a health point (154, 155),
// the fatal hit (156) and the taunt (157). The contest's counter, step count, initiator byte and looping
// sound are the character's opponentCounter, exchangeSteps, exchangeLeader and exchangeSound; the
// kind-5 taunt keeps its sound in exchangeSound too, and counts its entries in followUpEntries.

#include "game/character/actions/engaged_action.h"

class Action150 final : public ActionClass<150, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

using Action151 = ActionClass<151, EngagedAction>;

class Action152 final : public ActionClass<152, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action153 final : public ActionClass<153, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action154 final : public ActionClass<154, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Exit() override;
};

using Action155 = ActionClass<155, EngagedAction>;

class Action156 final : public ActionClass<156, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action157 final : public ActionClass<157, EngagedAction> {
 public:
  using ActionClass::ActionClass;
  void Init() override;
  void Enter() override;
  void Exit() override;
};

void AddCounterContestActions(ActionClassTable& table);
