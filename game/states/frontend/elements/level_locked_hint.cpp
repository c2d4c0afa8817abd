/*
 * Works out the hint's visibility afresh at each Animate from the front end's focused level, so
 * nothing is carried between frames.
 */
#include "game/states/frontend/elements/level_locked_hint.h"

#include "game/states/front_end_state.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"

LevelLockedHint::LevelLockedHint(int32_t type_code, Screen* parent) : Screen(type_code, parent->manager(), parent) {}

void LevelLockedHint::Animate() {
  StepHighlightScale();
  // Hidden is the default: no front end, no focused level or an index of -1 leaves it so.
  visible_ = false;
  FrontEndState* front_end = GetFrontEndState();
  const LevelInfo* focused = front_end != nullptr ? front_end->GetFocusedLevel() : nullptr;
  if (focused != nullptr && focused->index != -1 && !front_end->IsLevelAvailable(focused->fileId)) visible_ = true;
}

Screen* MakeLevelLockedHint(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeChildScreen<LevelLockedHint>(type, manager, parent);
}
