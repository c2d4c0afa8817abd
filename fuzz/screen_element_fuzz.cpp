// A screen file whose elements are the front end's element classes (pages, lists, selectors, sliders,
// scrolling texts, images, focus panels and descriptions). A refused file reports a fault; an accepted one
// is stepped with every menu button pressed and drawn; the engine, renderer and clock are stand-ins.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/input_event_set.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/services/storage_support.h"
#include "game/states/frontend/elements/animated_image_element.h"
#include "game/states/frontend/elements/argument_text_element.h"
#include "game/states/frontend/elements/focus_description.h"
#include "game/states/frontend/elements/focus_panel.h"
#include "game/states/frontend/elements/hints_selector.h"
#include "game/states/frontend/elements/language_selector.h"
#include "game/states/frontend/elements/menu_list.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/elements/option_byte3_selector.h"
#include "game/states/frontend/elements/option_word_selector.h"
#include "game/states/frontend/elements/pulsing_element.h"
#include "game/states/frontend/elements/scroll_text_box.h"
#include "game/states/frontend/elements/scrolling_text_element.h"
#include "game/states/frontend/elements/slider_element.h"
#include "game/states/frontend/elements/value_text_element.h"
#include "game/states/frontend/elements/vibration_selector.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/top_state_manager.h"
#include "platform/sdk/sys/sys.h"

namespace {
long gClock = 0;
bool gPressed = false;
}  // namespace

Engine* GetEngineOrNull() { return nullptr; }
bool Engine::IsInGameplay() const { return false; }
LevelStateBase* GetGameplayState() { return nullptr; }
Renderer* GetRenderer() { return nullptr; }
// Texts measure one pixel a byte, so that wide texts scroll.
float Renderer::MeasureText(float, float, const void* text, int32_t) {
  float n = 0;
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
bool InputEventSet::WasPressed(int) const { return gPressed; }
bool InputEventSet::IsHeld(int) const { return gPressed; }
void InputEventSet::Clear() {}
SoundSlot* PlayFrontEndSound(int32_t) { return nullptr; }
void Gfx_Clear(GfxDevice*, uint32_t, const GfxRect*, uint32_t, uint32_t, float, uint32_t) {}
long Sys_Clock() { return gClock; }
float GetRendererDisplayValue() { return 0.0f; }
void SetRendererDisplayValue(float) {}

namespace {

class ElementManager : public ScreenManager {
 public:
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    const auto t = static_cast<int32_t>(type);
    switch (type) {
      case 0: return new Screen(0, this, parent);
      case 1: case 2: return new MenuPage(t, this);
      case 3: return new MenuList(t, parent, this);
      case 4: return new OptionSelectorElement(t, parent, this);
      case 12: case 13: return new FocusDescription(t, parent, this);
      case 14: return new OptionWordSelector(t, parent, this);
      case 15: return new LanguageSelector(t, parent, this);
      case 16: return new VibrationSelector(t, parent, this);
      case 17: return new HintsSelector(t, parent, this);
      case 18: return new OptionByte3Selector(t, parent, this);
      case 19: return new ValueTextElement(t, parent, this);
      case 20: return new ArgumentTextElement(t, parent, this);
      case 21: return new ScrollTextBox(t, parent, this);
      case 22: return new FocusPanel(t, parent, this);
      case 24: return new PulsingElement(t, parent, this);
      case 25: return new AnimatedImageElement(t, parent, this);
      case 26: return new SliderElement(t, parent, this);
      case 27: return new ScrollingTextElement(t, parent, this);
      default: return nullptr;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("menu.scr");
  ElementManager manager;
  gClock = 0;
  if (manager.PushScreenFromStream(stream, size > 0 ? data[0] : 0)) {
    for (int step = 0; step < 12 && !manager.IsEmpty(); ++step) {
      gPressed = (step & 1) != 0;
      gClock += 900;
      manager.Update();
      manager.Draw(nullptr, 0.5f);
    }
  }
  return 0;
}
