#pragma once
// The logged stand-in of a Character operation whose topic is not written yet: the first call logs that
// it is missing; the operation itself has no effect.

#include "platform/quor/kernel/dbg_print.h"

inline void NoteOperationNotBuilt(bool* noted, const char* operation) {
  if (*noted) return;
  *noted = true;
  DbgPrint("Character: %s is not built yet; it does nothing", operation);
}

#define CHARACTER_NOT_BUILT(operation)            \
  do {                                            \
    static bool noted = false;                    \
    NoteOperationNotBuilt(&noted, operation);     \
  } while (false)
