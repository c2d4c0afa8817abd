#pragma once
// What the level choice and loading elements share: file ids by name and the lists they build from data.

#include <cstdint>

class MenuList;
class Screen;

// The archive file id of a name; -1 without an engine or for a name no file has.
int32_t FindGameFile(const char* name);
// An item a list builds from data, added after the file's own: false (logged, the item deleted) once the
// list's 32 places are taken.
bool AddBuiltItem(MenuList& list, Screen* item, const char* what, int32_t index);
// After building: a focus the record named that the list does not hold becomes its first item.
void KeepFocusInList(MenuList& list);
