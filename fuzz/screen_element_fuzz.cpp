// A screen file read through the game's screen manager, whose factory makes the element classes (pages,
// lists, selectors, sliders, scrolling texts, images, focus panels and descriptions). A refused file
// reports a fault; an accepted one is stepped with the menu buttons pressed every other step, and drawn.
#include <cstddef>
#include <cstdint>

#include "fuzz/screen_fuzz_stubs.h"
#include "game/data/memory_stream.h"
#include "game/states/frontend/game_screen_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("menu.scr");
  GameScreenManager manager;
  screen_fuzz::gClock = 0;
  if (manager.PushScreenFromStream(stream, size > 0 ? data[0] : 0)) {
    for (int step = 0; step < 12 && !manager.IsEmpty(); ++step) {
      screen_fuzz::gPressed = (step & 1) != 0;
      screen_fuzz::gClock += 900;
      manager.Update();
      manager.Draw(nullptr, 0.5f);
    }
  }
  screen_fuzz::gPressed = false;
  return 0;
}
