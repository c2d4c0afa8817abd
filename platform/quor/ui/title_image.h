#pragma once
// The title's latest picture, as its graphics device presented it: the window shows it under the dialogs,
// scaled to fit with its shape kept. Any thread may hand one over; the window takes the newest.

#include <cstdint>
#include <vector>

namespace quor::ui {

// `rgba` holds width x height RGBA bytes, top row first.
void ShowTitleImage(const std::vector<uint8_t>& rgba, int width, int height);
// Whether a window shows the pictures (so handing one over is worth its copy).
bool TitleImageShown();
void SetTitleImageShown(bool shown);

struct TitleImage {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  uint64_t serial = 0;  // grows with every picture handed over; 0 before the first
};
// The newest picture when its serial is above `seen`; false (and `out` untouched) otherwise.
bool TakeTitleImage(uint64_t seen, TitleImage* out);

}  // namespace quor::ui
