// A screen file read through the game's factory, which makes the element classes (pages,
// lists, selectors, sliders, scrolling texts, images, focus panels and descriptions). A refused file
// reports a fault; an accepted one is stepped with the menu buttons pressed every other step, and drawn.
#include <cstddef>
#include <cstdint>

#include "fuzz/screen_fuzz_stubs.h"
#include "game/data/memory_stream.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"

namespace {

// The game's manager makes its screens this way; its commands and background are not this target's.
class ElementManager : public ScreenManager {
 public:
  ElementManager() { set_page_rate(&MenuPage::RateOf); }
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    Screen* element = ScreenManager::CreateScreen(type, parent);
    return element != nullptr ? element : CreateGameScreen(type, this, parent);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("menu.scr");
  ElementManager manager;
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
