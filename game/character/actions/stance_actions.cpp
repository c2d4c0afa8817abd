/*
 * Registers stance actions 10 to 15, which add no behaviour.
 */
#include "game/character/actions/stance_actions.h"

void AddStanceActions(ActionClassTable& table) {
  AddActionClasses<Action10, Action11, Action12, Action13, Action14, Action15>(table);
}
