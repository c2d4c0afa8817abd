/*
 * Loads a screen file into a manager and runs the resulting elements for a few steps, with engine,
 * renderer, sprite, sound and front-end calls answered by fixed values or empty bodies. The step
 * loop writes the shared button flag and clock before each update, and the elements see them
 * through the input and clock functions defined here. Both are globals, so each run has to set
 * them back for the next input to start alike.
 */
#include "fuzz/screen_fuzz_stubs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/input_event_set.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/services/options_data.h"
#include "game/services/storage_support.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/text_tokens.h"
#include "platform/sdk/sys/sys.h"

namespace screen_fuzz {
bool gPressed = false;
long gClock = 0;
}  // namespace screen_fuzz

Engine* GetEngineOrNull() { return nullptr; }
Renderer* GetRenderer() { return nullptr; }
// Texts measure one pixel a byte, so that wide texts scroll.
float Renderer::MeasureText(float, float, const void* text, int32_t) {
  float n = 0;
  // Counts up to the terminator whatever the other arguments say: "abc" is 3 wide, and a two-byte
  // UTF-8 character counts as 2.
  for (const char* c = static_cast<const char*>(text); *c != 0; ++c) n += 1;
  return n;
}
float Renderer::MeasureTextHeight(const void*, int32_t, float, float) { return 24.0f; }
void Renderer::DrawText(float, float, float, float, float, const void*, int32_t, uint32_t, uint32_t, uint32_t) {}
void Renderer::SetScreenAdjust(int32_t, int32_t, int32_t) {}
void Renderer::ResetScreenAdjust() {}
Sprite::Sprite() : screenTransform(1), colour(0xFFFFFFFF), texture(nullptr), vertices{}, depthTest(0), depth(0) {}
void Sprite::SetRect(int32_t, int32_t, int32_t, int32_t) {}
void Sprite::SetTexCoords(float, float, float, float) {}
void Sprite::SetTexture(int32_t, Renderer*) {}
void Sprite::ReleaseTexture() {}
void Sprite::Draw(Renderer*, GfxTexture*) {}
uint32_t Texture::GetWidth(const TextureRecord*) { return 0; }
uint32_t Texture::GetHeight(const TextureRecord*) { return 0; }
bool InputEventSet::WasPressed(int) const { return screen_fuzz::gPressed; }
bool InputEventSet::IsHeld(int) const { return screen_fuzz::gPressed; }
void InputEventSet::Clear() {}
SoundSlot* PlayFrontEndSound(int32_t) { return nullptr; }
void Gfx_Clear(GfxDevice*, uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) {}
long Sys_Clock() { return screen_fuzz::gClock; }
float GetRendererDisplayValue() { return 0.0f; }
void SetRendererDisplayValue(float) {}

void ApplyFrontEndOptions() {}
void SelectFrontEndBackground(int32_t) {}
const char* FrontEndStatText(int32_t) { return "1:23.45"; }
// One record serves the whole process, so an option changed while stepping one input is still
// changed for the next.
OptionsData* FrontEndOptions() {
  static OptionsData options;
  return &options;
}
bool IsGameInPlay() { return false; }
int32_t GameplaySnapshotId() { return -1; }

namespace screen_fuzz {

namespace {

// The game's manager makes its screens this way; its commands and background are not the targets'.
class ElementManager : public ScreenManager {
 public:
  ElementManager() { set_page_rate(&MenuPage::RateOf); }
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    // The general classes get the first say on a type; only one they return null for goes on to
    // the game's factory, whose null is passed back.
    Screen* element = ScreenManager::CreateScreen(type, parent);
    return element != nullptr ? element : CreateGameScreen(type, this, parent);
  }
};

}  // namespace

void ReadAndStepScreenFile(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("menu.scr");
  ElementManager manager;
  gClock = 0;
  // The first byte doubles as the second argument and stays in the stream; empty input passes 0,
  // as there is no byte to read.
  if (manager.PushScreenFromStream(stream, size > 0 ? data[0] : 0)) {
    // An update may leave the manager without screens, which ends the loop before the twelve steps
    // are done.
    for (int step = 0; step < 12 && !manager.IsEmpty(); ++step) {
      // Odd steps press and even steps release, so step 0 runs unpressed at 900 and step 1 pressed
      // at 1800.
      gPressed = (step & 1) != 0;
      gClock += 900;
      manager.Update();
      manager.Draw(nullptr, 0.5f);
    }
  }
  gPressed = false;
}

}  // namespace screen_fuzz

// The token expansion reaches the level in play; here a text is shown as it stands.
char* ExpandTextTokens(const char* text, size_t* length) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  // Two bytes extra for two terminators, which the reported length leaves out: "abc" takes 5 bytes
  // and reports 3.
  char* out = new char[n + 2];
  std::memcpy(out, text, n);
  out[n] = out[n + 1] = '\0';
  if (length != nullptr) *length = n;
  return out;
}
