#include "game/states/frontend/elements/level_list.h"

#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/level_button.h"
#include "game/states/frontend/elements/level_element_support.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/level_order.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"

namespace {

constexpr int32_t kLevelButtonType = 5;

}  // namespace

void LevelList::ReadChildren(MemoryStream& stream) {
  Screen::ReadChildren(stream);
  if (load_failed_) return;
  Screen* style = child_count_ > 0 ? PopChild() : nullptr;
  FrontEndState* front_end = GetFrontEndState();
  if (front_end != nullptr) {
    front_end->LoadProgressSlot(-1);
    for (int32_t row = 0; row < kLevelOrderRows; ++row) {
      const LevelInfo* level = front_end->GetLevelForRow(row);
      // A row the level order leaves empty gets no button.
      if (level == nullptr) continue;
      auto* button = new LevelButton(kLevelButtonType, this);
      button->SetLevel(level->fileId);
      if (style != nullptr) button->CopyStyle(*style);
      button->FitToContent();
      // A built button gets the element conditions a loaded one gets (a locked level's is disabled), as
      // every button does again when the screens are reapplied.
      if (manager_ != nullptr) manager_->OnScreenLoaded(button);
      // The file's own items and the rows share the list's places.
      if (!AddBuiltItem(*this, button, "Level list", row)) break;
    }
  }
  delete style;
  KeepFocusInList(*this);
}

Screen* MakeLevelList(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeChildScreen<LevelList>(type, manager, parent);
}
