#pragma once
// Hanging at the grab cell (93 to 103): in front of the ledge (94, 95) or behind it (99, 100), the catch
// and the climb up from it (96 to 98), the swing (101) and the shifts between the two (93, 102, 103).
// Most place the character at the grab cell and give up when the ledge is no longer there.

#include <cstdint>

#include "game/character/actions/table_action.h"

// The two places at the grab cell: 0.1 along the facing (near) or 0.05 against it (far), 1.58 down.
enum class GrabPlacement : uint8_t { kNear, kFar };
void PlaceAtGrabCell(Character& character, GrabPlacement placement);

// The holds in front of and behind the ledge: entered from the landing that settles them (`settled`) they
// blend by default and do not ease in; entered from the shift back (102) they go on at once to
// `follow_up`.
class GrabHold : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  void EnterHold(int32_t settled, GrabPlacement placement, int32_t follow_up);
};

class Action93 final : public ActionClass<93> {
 public:
  using ActionClass::ActionClass;
  void Exit() override;
};

class Action94 final : public ActionClass<94, GrabHold> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action95 final : public ActionClass<95> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action96 final : public ActionClass<96> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

using Action97 = ActionClass<97>;

class Action98 final : public ActionClass<98> {
 public:
  using ActionClass::ActionClass;
  void Update() override;
};

class Action99 final : public ActionClass<99, GrabHold> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action100 final : public ActionClass<100> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action101 final : public ActionClass<101> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

class Action102 final : public ActionClass<102> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
  void Update() override;
};

class Action103 final : public ActionClass<103> {
 public:
  using ActionClass::ActionClass;
  void Enter() override;
};

void AddGrabCellActions(ActionClassTable& table);
