#pragma once
// One ranking row of the leaderboard list: a copy of the list's row template whose four cells (rank,
// gamer name, time, rating) show one row of a page. A cleared row is disabled and not drawn.

#include <cstddef>
#include <cstdint>

#include "game/states/frontend/screen.h"

class LeaderboardRow : public Screen {
 public:
  static constexpr int kCells = 4;
  static constexpr size_t kCellBytes = 128;

  // A row laid out as the template (its cells copied), under the same parent.
  LeaderboardRow(const Screen& row_template, Screen* parent);

  // Each cell's previous text is freed. A row without its four cells shows what cells it has.
  virtual void SetRow(int32_t rank, const char* name, int32_t value, int64_t rating);
  virtual void ClearRow();

  // The whole row lights up as one.
  void Activate() override;
  void Deactivate() override;
  void Animate() override { StepHighlightScale(); }

  // The cell's text, or null.
  const char* CellText(int cell) const;

 private:
  void SetCell(int cell, char* text);
  void HighlightCells(bool on);
};
