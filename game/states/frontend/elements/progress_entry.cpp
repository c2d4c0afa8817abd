/*
 * Builds a pressable entry whose first command carries its index and whose text is drawn from a
 * progress record. The kind picks one of two command layouts at construction and is not kept.
 * UpdateText frees the old text and formats a new one, so it can be called again whenever the
 * record changes.
 */
#include "game/states/frontend/elements/progress_entry.h"

#include <cstdio>

#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/level_element_support.h"
#include "game/states/level_order.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"

namespace {

constexpr uint32_t kPushCommand = 1;
constexpr int32_t kStepsPerSecond = 60;

}  // namespace

ProgressEntry::ProgressEntry(int32_t index, ProgressData* record, int32_t kind, Screen* parent)
    : Screen(0, parent->manager(), parent), progress(record) {
  if (kind == 0) {
    command_counts_[0] = 3;
    command_words_[0][0] = kPushCommand;
    command_words_[0][1] = static_cast<uint32_t>(FindGameFile(guest_data::kProgressEntryScreenFileName));
    command_words_[0][2] = static_cast<uint32_t>(index);
  } else {
    command_counts_[0] = 2;
    command_words_[0][0] = static_cast<uint32_t>(kProgressEntryCommand);
    command_words_[0][1] = static_cast<uint32_t>(index);
  }
  // The text has to exist before the entry is fitted to it.
  ProgressEntry::UpdateText();
  FitToContent();
}

void ProgressEntry::UpdateText() {
  delete[] text_;
  text_ = nullptr;
  if (progress == nullptr) return;
  // With every row used the run is at its last row, as continuing it would be.
  const int32_t rows = progress->CountUsedRows();
  // The count of used rows serves as the index of the row to name: 3 used rows name row 3.
  const int32_t row = rows < kLevelOrderRows ? rows : kLevelOrderRows - 1;
  FrontEndState* front_end = GetFrontEndState();
  const LevelInfo* level = front_end != nullptr ? front_end->GetLevelForRow(row) : nullptr;
  const char* name = level != nullptr ? GetString(static_cast<uint32_t>(level->NameTextId())) : nullptr;
  const uint32_t steps = progress->SumColumn(0, rows);
  // Part seconds are dropped: 7530 steps give 125 seconds, shown as 2 minutes and 5 seconds.
  const uint32_t seconds_total = steps / kStepsPerSecond;
  const uint32_t minutes = seconds_total / 60;
  const uint32_t seconds = seconds_total - minutes * 60;
  text_ = new char[guest_data::kProgressEntryTextBytes];
  // A missing level name is passed as an empty string, as null is not a valid string argument for
  // snprintf.
  std::snprintf(text_, guest_data::kProgressEntryTextBytes, guest_data::kProgressEntryFormat,
                name != nullptr ? name : "", static_cast<int>(minutes), static_cast<int>(seconds));
}
