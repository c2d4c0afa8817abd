/*
 * Lets the base class read the children in the record, then loads progress slot 0 and appends the
 * built entries, which all point at the same record. A child from the record can lend them its
 * style.
 */
#include "game/states/frontend/elements/progress_entry_list.h"

#include "game/framework/engine.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/level_element_support.h"
#include "game/states/frontend/elements/progress_entry.h"
#include "game/states/frontend/screen_factory.h"

void ProgressEntryList::ReadChildren(MemoryStream& stream) {
  Screen::ReadChildren(stream);
  if (load_failed_) return;
  const int32_t kind = type_code_ == kProgressEntryListPushType ? 0 : 1;
  Engine* engine = GetEngineOrNull();
  StorageManager* storage = engine != nullptr ? engine->storage_manager() : nullptr;
  // Without storage the list still gets one entry; its record is null, so it has no text.
  int32_t count = 1;
  if (storage != nullptr) {
    storage->LoadProgress(0);
    count = storage->GetProgressLoadCount(0);
  }
  ProgressData* record = storage != nullptr ? storage->GetProgress(0) : nullptr;
  Screen* style = nullptr;
  Screen* removed = nullptr;
  if (child_count_ > 0) {
    if (kind == 1 && count > 0) {
      // The child popped here serves only as a style model, whereas kind 0 keeps its model in the
      // list.
      removed = PopChild();
      style = removed;
    } else if (kind == 0) {
      style = child(0);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    auto* entry = new ProgressEntry(i, record, kind, this);
    if (style != nullptr) entry->CopyStyle(*style);
    if (!AddBuiltItem(*this, entry, "Progress entry list", i)) break;
  }
  // The popped child is deleted only now because the loop copies its style.
  delete removed;
  KeepFocusInList(*this);
}

Screen* MakeProgressEntryList(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeChildScreen<ProgressEntryList>(type, manager, parent);
}
