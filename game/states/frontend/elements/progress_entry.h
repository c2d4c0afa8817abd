#pragma once
// One entry of a progress entry list: the level the progress reached and the play time; pressing it runs
// a command with its index.

#include <cstdint>

#include "game/states/frontend/screen.h"

class ProgressData;

inline constexpr int32_t kProgressEntryCommand = 22;

class ProgressEntry : public Screen {
 public:
  // kind 0: {1, the entry screen file, index}; kind 1: {22, index}.
  ProgressEntry(int32_t index, ProgressData* record, int32_t kind, Screen* parent);
  // "<level name> <minutes>:<seconds>" of the record; an entry without a record has no text.
  void UpdateText() override;

  ProgressData* progress;  // the storage manager's slot 0
};
