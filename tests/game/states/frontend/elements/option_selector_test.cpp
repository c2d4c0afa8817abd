/*
 * Checks the option selectors, the slider and the value text by loading built element records,
 * ticking them with chosen buttons and reading back their state. Selectors and the slider share
 * one pattern: left and right change a pending choice while the element is highlighted, and accept
 * writes it to the options record. The slider differs in that its moves reach the renderer at
 * once, so back has to restore the saved value. Options, renderer display value and element host
 * are shared state, so the tests set what they need before ticking.
 */
#include "game/states/frontend/elements/option_selector_element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/framework/guest_data.h"
#include "game/services/storage_support.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace {

using namespace element_test;

// Label 0x0000 "Label", options 0x0001..0x0003 "One", "Two", "Three".
Element Selector(uint32_t type, std::vector<uint32_t> texts, std::vector<uint32_t> values, uint32_t spare = 0,
                 int32_t label = 0) {
  Element e;
  e.type = type;
  e.name = "sel";
  e.text_id = label;
  e.spare[0] = spare;
  // The class data is a text count, the text ids, a value count, then the values, each as a 32-bit
  // word with its low byte first. The two counts are independent, so a record can carry fewer
  // values than texts.
  archive_builder::Bytes tail = Words({static_cast<uint32_t>(texts.size())});
  for (uint32_t t : texts) tail.insert(tail.end(), {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)});
  const archive_builder::Bytes count = Words({static_cast<uint32_t>(values.size())});
  tail.insert(tail.end(), count.begin(), count.end());
  for (uint32_t v : values) tail.insert(tail.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  e.class_fields = tail;
  return e;
}

class OptionSelectorTest : public ElementTest {};

TEST_F(OptionSelectorTest, LeftAndRightCycleWhileHighlightedAndAcceptCommits) {
  Start();
  auto* s = Load<OptionSelectorElement>(Selector(4, {1, 2, 3}, {10}, 99));
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->text(), "LabelOne");
  // Options without a value take the spare word.
  EXPECT_EQ(s->option_value(0), 10u);
  EXPECT_EQ(s->option_value(1), 99u);
  EXPECT_EQ(s->option_value(2), 99u);
  struct Case {
    bool highlighted;
    int button;
    int32_t current;
    int32_t committed;
    const char* text;
  };
  // The rows run in order on one selector, so each starts from the index the row before left
  // behind. Reordering them changes the expected numbers: the last row expects 1 only because the
  // two right presses went from 2 to 0 and then to 1.
  const Case cases[] = {
      {false, kLeft, 0, 0, "LabelOne"},   // not highlighted: no move
      {true, kLeft, 2, 0, "LabelThree"},  // 0 -> 2
      {true, kRight, 0, 0, "LabelOne"},   // 2 -> 0 wraps
      {true, kRight, 1, 0, "LabelTwo"},
      {false, kAccept, 1, 1, "LabelTwo"},  // accept applies without the highlight
  };
  for (const Case& c : cases) {
    s->set_highlighted(c.highlighted);
    Tick(s, {c.button});
    EXPECT_EQ(s->current_index(), c.current) << c.button;
    EXPECT_EQ(s->committed_index(), c.committed) << c.button;
    EXPECT_STREQ(s->text(), c.text);
  }
  // Option 1 has no value of its own, so the selector reports the spare word, 99.
  EXPECT_EQ(s->value(), 99u);
  // Nothing to cycle without options.
  auto* none = Load<OptionSelectorElement>(Selector(4, {}, {}, 5));
  ASSERT_NE(none, nullptr);
  none->set_highlighted(true);
  Tick(none, {kRight});
  EXPECT_EQ(none->current_index(), 0);
  EXPECT_STREQ(none->text(), "Label");
}

TEST_F(OptionSelectorTest, EachSelectorReadsAndWritesItsOptionsValue) {
  Start();
  struct Case {
    uint32_t type;
    std::function<void(OptionsData&, int)> set;  // the record's value for the game-side index
    std::function<int(OptionsData&)> get;        // the index the record now holds
    bool applies;
  };
  // Types 16 to 18 store the opposite of the index: index 0 is a stored 1 and index 1 a stored 0.
  // Types 14 and 15 store the index itself. Type 14 is the one row whose accept does not raise the
  // host's applied count.
  const Case cases[] = {
      {14, [](OptionsData& o, int i) { o.option_word = static_cast<uint32_t>(i); },
       [](OptionsData& o) { return static_cast<int>(o.option_word); }, false},
      {15, [](OptionsData& o, int i) { o.language = i; }, [](OptionsData& o) { return o.language; }, true},
      {16, [](OptionsData& o, int i) { o.vibration = i == 0 ? 1 : 0; },
       [](OptionsData& o) { return o.vibration == 0 ? 1 : 0; }, true},
      {17, [](OptionsData& o, int i) { o.hints = i == 0 ? 1 : 0; }, [](OptionsData& o) { return o.hints == 0 ? 1 : 0; },
       true},
      {18, [](OptionsData& o, int i) { o.option_byte3 = i == 0 ? 1 : 0; },
       [](OptionsData& o) { return o.option_byte3 == 0 ? 1 : 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    OptionsData& o = Options();
    // Set before loading, so a selector that merely started at index 0 would fail the check below.
    c.set(o, 1);
    auto* s = Load<OptionSelectorElement>(Selector(c.type, {1, 2}, {}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->current_index(), 1);
    // Changed elsewhere: the selector follows at its next update.
    c.set(o, 0);
    Tick(s);
    EXPECT_EQ(s->current_index(), 0);
    EXPECT_STREQ(s->text(), "LabelOne");
    s->set_highlighted(true);
    Tick(s, {kRight});
    // The selector now shows index 1 while the record still holds 0. That pending choice has to
    // survive into the next update, or accept would store 0 again.
    EXPECT_EQ(c.get(o), 0);  // not yet applied
    // The count keeps running across the rows, so only the difference made by this accept is
    // compared.
    const int applied = host_.applied;
    Tick(s, {kAccept});
    EXPECT_EQ(c.get(o), 1);
    EXPECT_EQ(host_.applied - applied, c.applies ? 1 : 0);
  }
  // The vibration byte: index 0 shown while it is 1; applying index 1 stores 0.
  Options().vibration = 1;
  auto* v = Load<OptionSelectorElement>(Selector(16, {1, 2}, {}));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->current_index(), 0);
  // A setting no option shows (language 5 of 2 options) shows the first.
  Options().language = 5;
  auto* l = Load<OptionSelectorElement>(Selector(15, {1, 2}, {}));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->current_index(), 0);
}

TEST_F(OptionSelectorTest, CountsBeyondTheTablesAndLongTextsAreBounded) {
  Start({"Label", std::string(200, 'x'), std::string(200, 'y')});
  struct Case {
    size_t texts, values;
    bool refused;
  };
  // Eight is the most either table takes. The first two rows exceed one limit each, which shows
  // that both counts are checked.
  const Case cases[] = {{9, 0, true}, {2, 9, true}, {8, 8, false}};
  for (const Case& c : cases) {
    data_fault_control::ResetFaults();
    auto* s = Load<OptionSelectorElement>(Selector(4, std::vector<uint32_t>(c.texts, 1),
                                                   std::vector<uint32_t>(c.values, 3)));
    EXPECT_EQ(s == nullptr, c.refused) << c.texts << " " << c.values;
    EXPECT_EQ(data_fault_control::FaultCount(), c.refused ? 1 : 0);
  }
  // Label and option name together are cut to 255 bytes and a terminator.
  Element e = Selector(4, {1}, {});
  // Text 2 is the 200 y's and text 1 the 200 x's. The label goes in whole, leaving 255 - 200 = 55
  // bytes for the option name.
  e.text_id = 2;
  auto* s = Load<OptionSelectorElement>(e);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(std::strlen(s->text()), 255u);
  EXPECT_EQ(std::string(s->text()), std::string(200, 'y') + std::string(55, 'x'));
  // A record cut inside the value list.
  Element cut = Selector(4, {1, 2}, {});
  // Two texts and no values make 4 + 8 + 4 = 16 bytes, so dropping two leaves the value count
  // itself incomplete.
  cut.class_fields.resize(cut.class_fields.size() - 2);
  data_fault_control::ResetFaults();
  EXPECT_EQ(Load<OptionSelectorElement>(cut), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

// Builds a root holding a slider and, on request, a sibling under the name the slider links to.
// The marker is a separate element, so a page may leave it out.
Element Slider(bool with_marker) {
  Element page;
  page.name = "root";
  page.has_children = true;
  Element slider;
  slider.type = 26;
  slider.name = "slider";
  slider.x = 100;
  slider.y = 50;
  slider.width = 400;
  slider.height = 20;
  page.children.push_back(slider);
  if (with_marker) {
    Element marker;
    marker.name = guest_data::kSliderMarkerElementName;
    marker.colours[0] = 0xFF102030;
    page.children.push_back(marker);
  }
  return page;
}

TEST_F(OptionSelectorTest, SliderPositionsRoundTripAndStopAtTheEnds) {
  Start();
  auto* root = Load(Slider(true));
  ASSERT_NE(root, nullptr);
  auto* slider = dynamic_cast<SliderElement*>(root->FindByName("slider"));
  ASSERT_NE(slider, nullptr);
  // Both ends are included. A conversion that lost a fraction on the way back would return p - 1
  // for some position.
  for (int32_t p = 0; p <= SliderElement::kPositionCount; ++p)
    EXPECT_EQ(slider->PositionOf(slider->ValueOf(p)), p) << p;
  slider->set_highlighted(true);
  // The slider takes its position from the renderer's display value, so setting that value is
  // enough to place it at either end.
  SetRendererDisplayValue(slider->ValueOf(20));
  Tick(slider, {kRight});
  EXPECT_EQ(slider->position(), 20);
  SetRendererDisplayValue(slider->ValueOf(0));
  Tick(slider, {kLeft});
  EXPECT_EQ(slider->position(), 0);
  EXPECT_EQ(GetRendererDisplayValue(), slider->ValueOf(0));
}

TEST_F(OptionSelectorTest, SliderChangesThePictureAtOnceBackUndoesAcceptKeeps) {
  Start();
  auto* root = Load(Slider(true));
  ASSERT_NE(root, nullptr);
  auto* slider = dynamic_cast<SliderElement*>(root->FindByName("slider"));
  ASSERT_NE(slider, nullptr);
  const float saved = slider->ValueOf(10);
  // The record and the renderer start equal, so any later difference between them comes from the
  // slider.
  Options().display_value = saved;
  SetRendererDisplayValue(saved);
  slider->set_highlighted(true);
  Tick(slider, {kRight});
  EXPECT_EQ(slider->position(), 11);
  EXPECT_EQ(GetRendererDisplayValue(), slider->ValueOf(11));
  // The move is only a preview: the record keeps the old value until accept, which gives back
  // something to restore.
  EXPECT_EQ(Options().display_value, saved);
  Tick(slider, {kBack});
  EXPECT_EQ(GetRendererDisplayValue(), saved);
  // A further update without buttons brings the position in line with the restored value, from 11
  // to 10.
  Tick(slider);
  EXPECT_EQ(slider->position(), 10);
  Tick(slider, {kRight});
  Tick(slider, {kAccept});
  EXPECT_EQ(Options().display_value, slider->ValueOf(11));
  // Not highlighted: left and right do nothing.
  slider->set_highlighted(false);
  Tick(slider, {kRight});
  EXPECT_EQ(slider->position(), 11);
}

TEST_F(OptionSelectorTest, SliderDrawsItsMarkerOnlyWithTheMarkerElement) {
  Start();
  for (bool with_marker : {false, true}) {
    auto* root = Load(Slider(with_marker));
    ASSERT_NE(root, nullptr);
    auto* slider = dynamic_cast<SliderElement*>(root->FindByName("slider"));
    SetRendererDisplayValue(slider->ValueOf(5));
    Tick(slider);
    EXPECT_EQ(slider->linked_element() != nullptr, with_marker);
    const size_t mark = Mark();
    slider->Draw(ScreenFrame{10, 0, 1280, 720, 1.0f}, renderer_);
    const auto draws = DrawsSince(mark);
    ASSERT_EQ(draws.size(), with_marker ? 1u : 0u);
    if (!with_marker) continue;
    int32_t x, y;
    slider->MarkerPoint(ScreenFrame{10, 0, 1280, 720, 1.0f}, &x, &y);
    // Frame origin 10, slider x 100 and 5 of 20 steps along a width of 400 give 210. The y is the
    // slider's top, 50, plus half its height of 20.
    EXPECT_EQ(x, 10 + 100 + 400 * 5 / 20);
    EXPECT_EQ(y, 50 + 10);
    const auto v = Vertices(draws[0]);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0].colour, 0xFF102030u);  // the marker element's normal colour
    // Vertices are stored shifted by the centre factor, so it is added back before comparing with
    // whole pixels.
    EXPECT_EQ(v[2].x + guest_data::kCentreFactor, static_cast<float>(x));
  }
}

TEST_F(OptionSelectorTest, ValueTextFollowsTheGameEveryStep) {
  Start();
  host_.stats[7] = "12";
  Element e;
  e.type = 19;
  // The single class word is the key of the stat to show, matching the entry set above.
  e.class_fields = Words({7});
  auto* v = Load<ValueTextElement>(e);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->text(), "12");
  host_.stats[7] = "13";
  v->Tick();
  EXPECT_STREQ(v->text(), "13");
  host_.stats[7] = std::string(300, '9');
  v->Tick();
  EXPECT_EQ(std::strlen(v->text()), 255u);
  // Without a host there is no stat to ask for, and the text must become empty instead of keeping
  // the last one.
  SetElementHost(nullptr);
  v->Tick();
  EXPECT_STREQ(v->text(), "");
}

}  // namespace
