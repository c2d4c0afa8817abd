/*
 * Turns one ranking entry into cell texts and hands each heap buffer to its cell. SetRow and
 * ClearRow also switch the disabled flag, by which the list decides whether to draw the row.
 */
#include "game/states/frontend/elements/leaderboard_row.h"

#include <cstdio>
#include <cstring>

#include "game/data/string_table.h"
#include "game/framework/guest_data.h"

LeaderboardRow::LeaderboardRow(const Screen& row_template, Screen* parent)
    : Screen(row_template.type_code(), parent != nullptr ? parent->manager() : row_template.manager(), parent) {
  CopyInto(this, row_template);
}

// Takes ownership of the text: the cell keeps it, or it is freed here when the template had too
// few cells. Callers must pass memory from new[] or null.
void LeaderboardRow::SetCell(int cell, char* text) {
  if (cell < child_count_) {
    child(cell)->SetText(text);
  } else {
    delete[] text;
  }
}

const char* LeaderboardRow::CellText(int cell) const { return cell < child_count_ ? child(cell)->text() : nullptr; }

void LeaderboardRow::SetRow(int32_t rank, const char* name, int32_t value, int64_t rating) {
  char* rank_text = new char[kCellBytes]();
  std::snprintf(rank_text, kCellBytes, guest_data::kLeaderboardRankFormat, rank);
  SetCell(0, rank_text);
  // A missing name shows as an empty cell. The buffer is sized to the name, so long names are not
  // cut.
  const char* shown = name != nullptr ? name : "";
  const size_t length = std::strlen(shown);
  char* name_text = new char[length + 1];
  std::memcpy(name_text, shown, length + 1);
  SetCell(1, name_text);
  char* time_text = new char[kCellBytes]();
  FormatTime(time_text, kCellBytes, value);
  SetCell(2, time_text);
  char* rating_text = new char[kCellBytes]();
  // The board's ratings are 32-bit scores kept in a wider column.
  FormatIntegerWithSeparators(rating_text, kCellBytes, static_cast<uint32_t>(rating));
  SetCell(3, rating_text);
  disabled_ = false;
}

void LeaderboardRow::ClearRow() {
  // A null text drops the old one, so CellText gives no stale name to compare.
  for (int cell = 0; cell < kCells; ++cell) SetCell(cell, nullptr);
  disabled_ = true;
}

void LeaderboardRow::HighlightCells(bool on) {
  for (int i = 0; i < child_count_; ++i) child(i)->set_highlighted(on);
}

void LeaderboardRow::Activate() { HighlightCells(true); }

void LeaderboardRow::Deactivate() { HighlightCells(false); }
