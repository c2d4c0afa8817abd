/*
 * Reads a base id after the common screen record and adds the screen's argument to it, so that one
 * record can serve several texts.
 */
#include "game/states/frontend/elements/argument_text_element.h"

#include "game/data/memory_stream.h"
#include "game/states/frontend/elements/record_tail.h"

ArgumentTextElement::ArgumentTextElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

void ArgumentTextElement::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  const uint32_t base = in.U32();
  if (in.cut_short()) return FailLoad(stream, "the argument text's record is cut short");
  // Base 500 with argument 3 gives text 503. The sum is unsigned, so it wraps instead of
  // overflowing.
  text_id_ = static_cast<int32_t>(base + argument_);
}
