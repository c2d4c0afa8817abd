// The values and texts of the front end's statistic labels, from the progress records, the world in play
// or the difference of the two.
#include <cmath>
#include <cstdio>

#include "game/data/fixed_point.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/states/front_end_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/gameplay_state.h"

namespace {

// Doubles as the answer for a missing record, row or world and as the sign for FormatStatText to
// leave a result text empty.
constexpr int32_t kNoValue = -1;
constexpr int32_t kColumns = ProgressData::kColumns;
// These seven are string table ids: GetStatValue returns them as values and FormatStatText looks
// them up with GetString.
constexpr int32_t kBestTimeText = 3597;
constexpr int32_t kNewBestTimeText = 3598;
constexpr int32_t kNoNewBestTimeText = 3599;
constexpr int32_t kBestScoreText = 3600;
constexpr int32_t kNewBestScoreText = 3601;
constexpr int32_t kNoNewBestScoreText = 3602;
constexpr int32_t kSnapshotText = 3603;

// Shared by all labels: the pointer FormatStatText returns shows the new text after the next call,
// so a caller must use or copy it first.
char gStatText[guest_data::kStatTextBufferBytes];

bool InFrontEnd() {
  Engine* engine = GetEngineOrNull();
  StateMachine* machine = engine != nullptr ? engine->top_state_manager() : nullptr;
  // The current state is checked before its id is asked for, so a machine without a state counts
  // as not being in the front end.
  return machine != nullptr && machine->current() != nullptr && machine->GetCurrentStateId() == kFrontEndStateId;
}

World* WorldInPlay() {
  LevelStateBase* gameplay = GetGameplayState();
  return gameplay != nullptr && gameplay->activeHolder != nullptr ? gameplay->activeHolder->world : nullptr;
}

int32_t RowInPlay(const World* world) {
  return world != nullptr && world->levelInfo != nullptr ? world->levelInfo->index : -1;
}

int32_t Stat(const ProgressData* record, int32_t row, int32_t column) {
  if (record == nullptr || row < 0) return kNoValue;
  return static_cast<int32_t>(record->GetStat(row, column));
}

int32_t Sum(const ProgressData* record, int32_t column) {
  return record != nullptr ? static_cast<int32_t>(record->SumColumn(column, -1)) : kNoValue;
}

// Differences wrap as 32-bit values.
int32_t Difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

// Indices below 56 fall into bands starting at 0, 14, 28 and 42, and the offset within a band is
// the column. The first two bands use the current values, the last two progressBefore. Index 41 is
// therefore column 13, the best score, of the earlier record's row. Indices from 56 on are
// derived, mostly by calling this method again.
int32_t FrontEndState::GetStatValue(int32_t index) const {
  World* world = WorldInPlay();
  LevelStateBase* gameplay = GetGameplayState();
  const bool snapshot = gameplay != nullptr && gameplay->HasWorldSnapshot();
  if (index >= 0 && index < kColumns) {
    // The same index means the focused level's saved record in the front end, but the running
    // world's own counters during play.
    if (InFrontEnd()) {
      const LevelInfo* focused = GetFocusedLevel();
      return focused != nullptr ? Stat(progress, focused->index, index) : kNoValue;
    }
    return world != nullptr && world->stats != nullptr ? world->stats->words[index] : kNoValue;
  }
  if (index >= 14 && index < 14 + kColumns) return Sum(progress, index - 14);
  if (index >= 28 && index < 28 + kColumns) return Stat(progressBefore, RowInPlay(world), index - 28);
  if (index >= 42 && index < 42 + kColumns) return Sum(progressBefore, index - 42);
  switch (index) {
    case 56: {
      // In play the count goes one past the current row, while the front end stops at the focused
      // one: row 3 gives 4 in play and 3 in the front end. Without a level it stays -1.
      int32_t rows = -1;
      if (InFrontEnd()) {
        if (const LevelInfo* focused = GetFocusedLevel()) rows = focused->index;
      } else if (world != nullptr) {
        rows = RowInPlay(world) + 1;
      }
      // Subtracting in 64 bits keeps the result from overflowing before it is clamped to zero.
      const int64_t left = int64_t{kTimeLimit} - GetElapsedTimeBefore(rows);
      return left > 0 ? static_cast<int32_t>(left) : 0;
    }
    // Current minus earlier, so a positive result is a higher score here but a slower time in the
    // next case.
    case 57: return Difference(GetStatValue(1), GetStatValue(29));
    case 58: return Difference(GetStatValue(0), GetStatValue(28));
    case 59:
      // A held snapshot takes precedence over the score comparison. The comparisons here and below
      // are strict, so equalling the old best is not a new best.
      if (snapshot) return kSnapshotText;
      return GetStatValue(1) > GetStatValue(41) ? kNewBestScoreText : kNoNewBestScoreText;
    case 60: return GetStatValue(0) < GetStatValue(28) ? kNewBestTimeText : kNoNewBestTimeText;
    case 61: return GetStatValue(1) > GetStatValue(41) ? kBestScoreText : kNoValue;
    case 62: return GetStatValue(0) < GetStatValue(28) ? kBestTimeText : kNoValue;
    case 63: return snapshot ? gameplay->snapshotId : GetStatValue(41);
    default: return kNoValue;
  }
}

const char* FrontEndState::FormatStatText(int32_t index) {
  const int32_t value = GetStatValue(index);
  char* buffer = gStatText;
  const size_t capacity = sizeof gStatText;
  switch (index) {
    case 0:
    case 14:
    case 56:
      FormatTime(buffer, capacity, value);
      break;
    case 1:
    case 15:
    case 63:
      FormatIntegerWithSeparators(buffer, capacity, static_cast<uint32_t>(value));
      break;
    case 57:
    case 58: {
      // The sign is printed apart from the magnitude, so zero gets the positive sign.
      const char* sign = value >= 0 ? guest_data::kStatPositiveSign : guest_data::kStatNegativeSign;
      // The magnitude of the smallest value does not fit a 32-bit signed number.
      const int64_t magnitude = value >= 0 ? int64_t{value} : -int64_t{value};
      if (index == 57) {
        std::snprintf(buffer, capacity, guest_data::kStatDifferenceFormat, sign, static_cast<long long>(magnitude));
        break;
      }
      const float seconds = static_cast<float>(magnitude) * guest_data::kStatStepSeconds;
      const auto whole = static_cast<int32_t>(seconds);
      // The total hundredths are computed from the full seconds and reduced to two digits below.
      // With 75 whole seconds and a total of 7550, the parts printed are 1, 15 and 50.
      const int32_t hundredths = SaturateToInt32(
          std::fma(static_cast<double>(seconds), guest_data::kStatHundredthsMultiplier, guest_data::kStatHundredthsAddend));
      std::snprintf(buffer, capacity, guest_data::kStatTimeDifferenceFormat, sign, whole / 60, whole % 60,
                    hundredths % 100);
      break;
    }
    case 59:
    case 60:
    case 61:
    case 62:
      // The missing value must be caught here, because as an unsigned id it would become
      // 4294967295.
      if (value == kNoValue)
        buffer[0] = '\0';
      else
        std::snprintf(buffer, capacity, guest_data::kStatResultTextFormat, GetString(static_cast<uint32_t>(value)));
      break;
    default:
      std::snprintf(buffer, capacity, guest_data::kStatIntegerFormat, value);
      break;
  }
  return buffer;
}
