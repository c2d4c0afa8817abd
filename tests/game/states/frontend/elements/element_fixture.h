#pragma once
// An engine over a small game folder (texts in archive 0, the renderer's files, a few textures) with a
// screen manager that makes the element classes and records what they hand it, a recording front-end
// host, input pressed for one step at a time, the virtual clock and the device log.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/services/options_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/animated_image_element.h"
#include "game/states/frontend/elements/argument_text_element.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/focus_description.h"
#include "game/states/frontend/elements/focus_panel.h"
#include "game/states/frontend/elements/hints_selector.h"
#include "game/states/frontend/elements/language_selector.h"
#include "game/states/frontend/elements/menu_list.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/elements/option_byte3_selector.h"
#include "game/states/frontend/elements/option_selector_element.h"
#include "game/states/frontend/elements/option_word_selector.h"
#include "game/states/frontend/elements/pulsing_element.h"
#include "game/states/frontend/elements/scroll_text_box.h"
#include "game/states/frontend/elements/scrolling_text_element.h"
#include "game/states/frontend/elements/slider_element.h"
#include "game/states/frontend/elements/value_text_element.h"
#include "game/states/frontend/elements/vibration_selector.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/sound_files.h"

namespace element_test {

using screen_files::Element;

// Pad codes of the menu input tests.
enum Button : int { kUp = 11, kLeft = 12, kDown = 13, kRight = 14, kAccept = 19, kBack = 20, kX = 61 };

// "prefix" followed by the number, built by appending (g++ 12 warns falsely on a literal put before a string).
inline std::string Numbered(const char* prefix, size_t n) {
  std::string out = prefix;
  out += std::to_string(n);
  return out;
}

// Moves the virtual clock on to the reading `ms` (round past 2^32 when the clock is beyond it).
inline void AdvanceClockTo(uint32_t ms) { quor::kernel::AdvanceVirtualClock(ms - Sys_GetTickCount()); }
// Readings where a timer kept in fewer bits than the clock's, or the clock's own wrap, would show: just
// before 2^31 ms (24.8 days up) and before 2^32 ms.
inline constexpr uint32_t kClockEdges[] = {0x80000000u - 1000, 0xFFFFFFFFu - 999};

inline archive_builder::Bytes Words(std::initializer_list<uint32_t> words) {
  archive_builder::Bytes out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// A menu item, a list of items and a page holding elements (B does nothing on the page itself).
inline Element MenuItem(const std::string& name, int32_t height = 30, int32_t width = 100) {
  Element e;
  e.name = name;
  e.width = width;
  e.height = height;
  return e;
}
inline Element MenuListOf(const std::string& name, int32_t selected, std::vector<Element> items, int32_t spacing = 10,
                          int32_t x = 0) {
  Element e;
  e.type = 3;
  e.name = name;
  e.x = x;
  e.class_fields = Words({static_cast<uint32_t>(selected), static_cast<uint32_t>(spacing)});
  e.has_children = !items.empty();
  e.children = std::move(items);
  return e;
}
inline Element PageOf(std::vector<Element> children) {
  Element e;
  e.type = 1;
  e.name = "page";
  e.width = 1280;
  e.height = 720;
  e.class_fields = Words({0xFFFFFFFF, 0, 0});
  e.commands[1] = {0};
  e.has_children = true;
  e.children = std::move(children);
  return e;
}

// The game's manager, recording what the elements hand it.
class RecordingManager : public GameScreenManager {
 public:
  bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) override {
    handled.emplace_back(words, words + count);
    issuers.push_back(issuer);
    return ScreenManager::HandleCommand(words, count, issuer);
  }
  void PlaceBackgroundEffect(int32_t x, int32_t y, int32_t w, int32_t h) override {
    effects.push_back({x, y, w, h});
  }
  void RestartBackground() override { ++restarts; }
  void SetBackgroundEnabled(bool on) override { background.push_back(on); }

  std::vector<std::vector<uint32_t>> handled;
  std::vector<Screen*> issuers;
  std::vector<std::vector<int32_t>> effects;
  std::vector<bool> background;
  int restarts = 0;
};

class RecordingHost : public ElementHost {
 public:
  void ApplyOptions() override { ++applied; }
  void SelectBackgroundLevel(int32_t level) override { levels.push_back(level); }
  const char* FormatStatText(int32_t index) override {
    auto it = stats.find(index);
    return it != stats.end() ? it->second.c_str() : "?";
  }
  int applied = 0;
  std::vector<int32_t> levels;
  std::map<int32_t, std::string> stats;
};

class ElementTest : public data_test::GameFolderTest {
 protected:
  // Texts of archive 0 (string ids 0x0000 on), the renderer's files, the menu bar and four frames.
  void Start(const std::vector<std::string>& strings = {"Label", "One", "Two", "Three"}) {
    archive_builder::ArchiveBuilder builder(8);
    builder.Add("en.txt", archive_builder::TextFileBytes(strings), archive_builder::kStored, 0);
    renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
    bar_file_ = builder.Add("menu_bar.dds", renderer_files::PlainDds(8, 8, 0xFFFFFFFF), archive_builder::kStored, 7);
    if (with_sounds_) sound_files::AddSoundFiles(builder, sound_files::SampleSoundSet(), 7);
    for (int i = 0; i < 4; ++i) {
      const int id = builder.Add(Numbered("frame", static_cast<size_t>(i)) + ".dds",
                                 renderer_files::PlainDds(16 + 4 * i, 16, 0xFF000000u | static_cast<uint32_t>(i)),
                                 archive_builder::kStored, 7);
      if (i == 0) first_frame_ = id;
    }
    ASSERT_TRUE(builder.Write(data_test::Root()));
    quor::kernel::UseVirtualClock(10000);
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    ASSERT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    renderer_ = GetEngine()->renderer();
    ASSERT_NE(renderer_, nullptr);
    SetElementHost(&host_);
  }
  void TearDown() override {
    SetElementHost(nullptr);
    manager_.PopAll();
    loaded_.clear();
    application_.reset();
    quor::app::ResetTitleState();
    quor::kernel::UseRealClock();
    GameFolderTest::TearDown();
  }

  MemoryStream& StreamOf(const Element& element) {
    files_.push_back(std::make_unique<archive_builder::Bytes>(screen_files::ElementBytes(element)));
    streams_.push_back(std::make_unique<MemoryStream>(kStreamRead, static_cast<int>(files_.back()->size()),
                                                      files_.back()->data()));
    streams_.back()->set_source_name("menu.scr");
    return *streams_.back();
  }
  // A loaded element tree owned by the test (not on the stack); null when refused.
  template <class T = Screen>
  T* Load(const Element& element, uint32_t argument = 0) {
    Screen* s = manager_.CreateScreenFromStream(StreamOf(element), nullptr, argument);
    if (s == nullptr) return nullptr;
    loaded_.emplace_back(s);
    if (s->load_failed()) return nullptr;
    return dynamic_cast<T*>(s);
  }
  // Pushes the element as a top-level screen; null when refused.
  template <class T = Screen>
  T* Push(const Element& element, uint32_t argument = 0) {
    if (!manager_.PushScreenFromStream(StreamOf(element), argument)) return nullptr;
    return dynamic_cast<T*>(manager_.GetTopScreen());
  }

  // One engine step with the buttons pressed in it; `tick` runs the step's screen work.
  template <class F>
  void StepWith(std::initializer_list<int> buttons, F tick) {
    Engine* engine = GetEngine();
    for (int b : buttons) engine->OnButtonDown(b);
    engine->input_events().BeginStep();
    tick();
    for (int b : buttons) engine->OnButtonUp(b);
    engine->input_events().BeginStep();
  }
  void Step(std::initializer_list<int> buttons = {}) {
    StepWith(buttons, [&] { manager_.Update(); });
  }
  // The sample game's sounds, for a test that sets this before Start: the front-end sounds then play.
  bool with_sounds_ = false;

  void Tick(Screen* s, std::initializer_list<int> buttons = {}) {
    StepWith(buttons, [&] { s->Tick(); });
  }
  void Hold(int button) {
    GetEngine()->OnButtonDown(button);
    GetEngine()->input_events().BeginStep();
  }
  void Release(int button) {
    GetEngine()->OnButtonUp(button);
    GetEngine()->input_events().BeginStep();
  }

  OptionsData& Options() { return *GetEngine()->storage_manager()->GetOptions(); }

  // Device log.
  size_t Mark() const { return gfx::control::CurrentFrame(renderer_->mainDevice).size(); }
  std::vector<gfx::control::DrawRecord> DrawsSince(size_t from) const {
    return gfx::control::CurrentFrameDraws(renderer_->mainDevice, from);
  }
  static std::vector<ScreenVertex> Vertices(const gfx::control::DrawRecord& draw) {
    std::vector<ScreenVertex> out(draw.vertices.size() / sizeof(ScreenVertex));
    std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(ScreenVertex));
    return out;
  }
  static bool IsText(const gfx::control::DrawRecord& draw) {
    return draw.constants != nullptr && draw.constants->technique == "Text";
  }

  RecordingManager manager_;
  RecordingHost host_;
  std::unique_ptr<Application> application_;
  Renderer* renderer_ = nullptr;
  int bar_file_ = -1;
  int first_frame_ = -1;
  std::vector<std::unique_ptr<archive_builder::Bytes>> files_;
  std::vector<std::unique_ptr<MemoryStream>> streams_;
  std::vector<std::unique_ptr<Screen>> loaded_;
};

}  // namespace element_test
