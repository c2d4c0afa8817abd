/*
 * Shows a front-end statistic chosen by the id read from the record. UpdateText installs a buffer
 * of kTextCapacity bytes, and Animate rewrites that buffer in place on each step.
 */
#include "game/states/frontend/elements/value_text_element.h"

#include "game/data/memory_stream.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"

ValueTextElement::ValueTextElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

void ValueTextElement::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  value_id_ = in.S32();
  if (in.cut_short()) return FailLoad(stream, "the value text's record is cut short");
}

void ValueTextElement::UpdateText() {
  char* buffer = NewTextBuffer(kTextCapacity);
  AppendToTextBuffer(buffer, 0, kTextCapacity, FrontEndStatText(value_id_));
  delete[] text_;
  text_ = buffer;
}

void ValueTextElement::Animate() {
  StepHighlightScale();
  // The write may use all kTextCapacity bytes, so text_ must be the buffer made by UpdateText, not
  // a shorter one.
  if (text_ != nullptr) AppendToTextBuffer(text_, 0, kTextCapacity, FrontEndStatText(value_id_));
}
