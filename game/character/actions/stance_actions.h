#pragma once
// The short stance actions 10 to 15: one animation each, handing over to standing, to the run or to
// each other. None overrides a method.

#include "game/character/actions/table_action.h"

using Action10 = ActionClass<10>;
using Action11 = ActionClass<11>;
using Action12 = ActionClass<12>;
using Action13 = ActionClass<13>;
using Action14 = ActionClass<14>;
using Action15 = ActionClass<15>;

void AddStanceActions(ActionClassTable& table);
