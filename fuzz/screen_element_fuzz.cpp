// A screen file read through the game's factory, which makes the element classes (pages, lists,
// selectors, sliders, scrolling texts, images, focus panels and descriptions); the game's own elements
// (level choice, loading, leaderboards, rival card, progress) are refused here, and read by
// game_elements_fuzz.cpp. A refused file reports a fault; an accepted one is stepped with the menu buttons
// pressed every other step, and drawn.
#include <cstddef>
#include <cstdint>

#include "fuzz/screen_fuzz_stubs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  screen_fuzz::ReadAndStepScreenFile(data, size);
  return 0;
}
