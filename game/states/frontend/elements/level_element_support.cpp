/*
 * Helpers for lists that build items in code: a file lookup that tolerates a missing engine or
 * archive, an add that settles ownership, and a repair of the focus index.
 */
#include "game/states/frontend/elements/level_element_support.h"

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/framework/engine.h"
#include "game/states/frontend/elements/menu_list.h"

int32_t FindGameFile(const char* name) {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr && engine->archive_manager() != nullptr ? engine->archive_manager()->FindFile(name) : -1;
}

bool AddBuiltItem(MenuList& list, Screen* item, const char* what, int32_t index) {
  if (list.AddChild(item)) return true;
  DataLog("%s: no place for item %d among %d", what, index, Screen::kMaxChildren);
  // A refused item has no other owner, so callers must not touch the pointer after false.
  delete item;
  return false;
}

void KeepFocusInList(MenuList& list) {
  if (list.selected() >= list.child_count()) list.set_selected(list.child_count() > 0 ? 0 : -1);
}
