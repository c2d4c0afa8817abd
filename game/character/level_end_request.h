#pragma once
// How a character that completed the level tells the gameplay state: the state installs itself while it
// plays a level. Without one, the request is logged and nothing ends.

#include <cstdint>

class LevelEndListener {
 public:
  virtual ~LevelEndListener() = default;
  // With no level end pending: with `mark` set, the level counts as finished and, with `select_next`,
  // the next level's file is selected; the end comes after the delay. Nothing while an end is pending.
  virtual void SelectArchiveFileBySetting(uint8_t mark, int32_t delay_ms, uint8_t select_next) = 0;
};

void SetLevelEndListener(LevelEndListener* listener);
LevelEndListener* GetLevelEndListener();
