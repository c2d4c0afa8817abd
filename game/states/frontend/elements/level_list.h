#pragma once
// The level list (screen type 7): a menu list of one level button per row of the level order, each
// styled as the last child of its screen file (the template, which is not kept).

#include <cstdint>

#include "game/states/frontend/elements/menu_list.h"

class LevelList : public MenuList {
 public:
  LevelList(int32_t type_code, Screen* parent) : MenuList(type_code, parent) {}
  void ReadChildren(MemoryStream& stream) override;
};
