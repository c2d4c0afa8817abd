// A screen file: one element tree of plain elements. A refused file reports a fault and leaves a tree within
// its limits; the element's drawing and the engine behind it are stand-ins (screen_fuzz_stubs.cpp).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/data/memory_stream.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/text_tokens.h"

namespace {

class PlainManager : public ScreenManager {
 public:
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    return type < 64 ? new Screen(static_cast<int32_t>(type), this, parent) : nullptr;
  }
};

void CheckTree(const Screen& s, int depth) {
  if (depth > Screen::kMaxDepth || s.child_count() < 0 || s.child_count() > Screen::kMaxChildren) __builtin_trap();
  for (int list = 0; list < Screen::kCommandListCount; ++list)
    if (s.command_count(list) < 0 || s.command_count(list) > Screen::kMaxCommandWords) __builtin_trap();
  for (int i = 0; i < s.child_count(); ++i) CheckTree(*s.child(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("menu.scr");
  PlainManager manager;
  if (manager.PushScreenFromStream(stream, 0)) {
    CheckTree(*manager.GetTopScreen(), 0);
    manager.Update();
    manager.Draw(nullptr, 0.5f);
  }
  return 0;
}
