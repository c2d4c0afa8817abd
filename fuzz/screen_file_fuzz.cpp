// A screen file: one element tree of plain elements. A refused file reports a fault and leaves a tree within
// its limits; the element's drawing and the engine behind it are stand-ins the reader never reaches.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/input_event_set.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/text_tokens.h"

Engine* GetEngineOrNull() { return nullptr; }
Renderer* GetRenderer() { return nullptr; }
float Renderer::MeasureText(float, float, const void*, int32_t) { return 0.0f; }
float Renderer::MeasureTextHeight(const void*, int32_t, float, float) { return 0.0f; }
void Renderer::DrawText(float, float, float, float, float, const void*, int32_t, uint32_t, uint32_t, uint32_t) {}
Sprite::Sprite() : screenTransform(1), colour(0xFFFFFFFF), texture(nullptr), vertices{}, depthTest(0), depth(0) {}
void Sprite::SetRect(int32_t, int32_t, int32_t, int32_t) {}
void Sprite::SetTexCoords(float, float, float, float) {}
void Sprite::SetTexture(int32_t, Renderer*) {}
void Sprite::ReleaseTexture() {}
void Sprite::Draw(Renderer*, GfxTexture*) {}
uint32_t Texture::GetWidth(const TextureRecord*) { return 0; }
uint32_t Texture::GetHeight(const TextureRecord*) { return 0; }
bool InputEventSet::WasPressed(int) const { return false; }
bool InputEventSet::IsHeld(int) const { return false; }
void InputEventSet::Clear() {}
SoundSlot* PlayFrontEndSound(int32_t) { return nullptr; }
void Gfx_Clear(GfxDevice*, uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) {}
// The token expansion reaches the level in play; here a text is shown as it stands.
char* ExpandTextTokens(const char* text, size_t* length) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  char* out = new char[n + 2];
  std::memcpy(out, text, n);
  out[n] = out[n + 1] = '\0';
  if (length != nullptr) *length = n;
  return out;
}
// The level choice and loading elements need the front end, which this target does not link.
Screen* MakeLevelButton(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLevelLockedHint(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLevelList(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeProgressEntryList(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLoadingTips(uint32_t, ScreenManager*, Screen*) { return nullptr; }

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
