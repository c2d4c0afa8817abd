/*
 * Loads up to eight options from a screen record and lets left and right move a shown index
 * through them. The committed index tracks the setting that GetSelectedIndex reports, while the
 * shown index may run ahead of it until accept applies the choice. Update adopts an outside change
 * of the setting before it handles input. It ends by putting the shown option's value in the first
 * spare word.
 */
#include "game/states/frontend/elements/option_selector_element.h"

#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/framework/text_cursor.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_manager.h"

OptionSelectorElement::OptionSelectorElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

int32_t OptionSelectorElement::ReadSelectedIndex() {
  const int32_t index = GetSelectedIndex();
  return index >= 0 && index < option_count_ ? index : 0;
}

void OptionSelectorElement::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  const uint32_t count = in.U32();
  // The count is checked before the loop writes, because the option arrays hold a fixed eight
  // entries.
  if (count > kMaxOptions) return FailLoad(stream, "an option selector lists more than 8 options");
  option_count_ = static_cast<int32_t>(count);
  for (int32_t i = 0; i < option_count_; ++i) option_text_ids_[i] = in.S32();
  const uint32_t values = in.U32();
  if (values > kMaxOptions) return FailLoad(stream, "an option selector lists more than 8 values");
  for (uint32_t i = 0; i < values; ++i) option_values_[i] = in.U32();
  if (in.cut_short()) {
    // Short reads leave zeros in the arrays, so the count goes back to 0 and none of those entries
    // can be shown or cycled to.
    option_count_ = 0;
    return FailLoad(stream, "the option selector's record is cut short");
  }
  // Options without a listed value take the first spare word as it stands here, before Update
  // overwrites it: with 4 options and 2 values, options 2 and 3 get it.
  for (int32_t i = static_cast<int32_t>(values); i < option_count_; ++i) option_values_[i] = spare_words_[0];
  current_index_ = committed_index_ = ReadSelectedIndex();
}

void OptionSelectorElement::UpdateText() {
  Screen::UpdateText();  // the expanded label, or none
  char* buffer = NewTextBuffer(kTextCapacity);
  // The label is copied out of text_ before that buffer is freed below.
  const size_t length = text_ != nullptr ? AppendToTextBuffer(buffer, 0, kTextCapacity, text_) : 0;
  if (current_index_ >= 0 && current_index_ < option_count_) {
    const char* name = GetString(static_cast<uint32_t>(option_text_ids_[current_index_]));
    AppendToTextBuffer(buffer, length, kTextCapacity, reinterpret_cast<const char*>(SkipUtf16Bom(name)));
  }
  delete[] text_;
  text_ = buffer;
}

void OptionSelectorElement::Update() {
  const int32_t selected = ReadSelectedIndex();
  if (selected != committed_index_) {
    current_index_ = committed_index_ = selected;
    UpdateText();
  }
  StepHighlightScale();
  if (highlighted_ && option_count_ > 0) {
    const int32_t before = current_index_;
    // Adding the count less one keeps the left operand from going negative: with 4 options, index
    // 0 becomes (0 + 3) % 4 = 3.
    if (IsLeftPressed()) current_index_ = (current_index_ + option_count_ - 1) % option_count_;
    else if (IsRightPressed()) current_index_ = (current_index_ + 1) % option_count_;
    if (current_index_ != before) {
      PlayFrontEndSound(guest_data::kScreenMoveSound);
      UpdateText();
    }
  }
  if (IsAcceptPressed()) {
    ApplySelection(current_index_);
    committed_index_ = current_index_;
  }
  if (current_index_ >= 0 && current_index_ < option_count_) spare_words_[0] = option_values_[current_index_];
}
