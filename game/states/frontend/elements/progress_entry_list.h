#pragma once
// The progress entries (screen types 10 and 11): a menu list that fills itself with one entry per
// counted load of progress slot 0 (one without a storage device); type 10's entries push a further
// screen, type 11's run command 22.

#include <cstdint>

#include "game/states/frontend/elements/menu_list.h"

inline constexpr int32_t kProgressEntryListPushType = 10;

class ProgressEntryList : public MenuList {
 public:
  ProgressEntryList(int32_t type_code, Screen* parent) : MenuList(type_code, parent) {}
  void ReadChildren(MemoryStream& stream) override;
};
