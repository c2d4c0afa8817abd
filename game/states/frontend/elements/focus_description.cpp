/*
 * Shows the text or image named by the focused item's spare words, with a fade between two
 * descriptions. Read settles on either an element to follow or a fixed id taken from the screen's
 * argument. Each Animate step compares what is shown with what the focus wants and moves the fade
 * accordingly. DrawSelf turns the fade into opacity and blinks a marker glyph in the text.
 */
#include "game/states/frontend/elements/focus_description.h"

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/framework/text_cursor.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_manager.h"

namespace {
constexpr int kBlinkOff = 26;
constexpr int kBlinkOn = 27;
constexpr int32_t kMenuListType = 3;
}  // namespace

FocusDescription::FocusDescription(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent),
      last_blink_(ElementClockMs()) {}

void FocusDescription::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  // The length is one byte, 255 at most, so the 256-byte name has room for its terminator.
  const int length = in.U8();
  char name[256];
  in.Bytes(name, length);
  if (in.cut_short()) return FailLoad(stream, "the focus description's record is cut short");
  name[length] = '\0';
  if (length > 0) {
    Screen* root = GetRoot();
    target_ = root->FindByName(name);
    if (target_ == nullptr) target_ = root->FindByType(kMenuListType);
    return;
  }
  target_ = nullptr;
  int32_t id = static_cast<int32_t>(argument_);
  // A negative argument carries the id with its sign turned and mirrors the element vertically:
  // -40 shows id 40, and with height 100 a y of 50 becomes 570.
  if (id < 0) {
    id = WrapToS32(-int64_t{id});
    y_ = WrapToS32(int64_t{720} - height_ - y_);  // turned upside down on the screen
  }
  if (type_code_ == 13) image_ids_[0] = id;
  else if (type_code_ == 12) text_id_ = id;
}

void FocusDescription::Animate() {
  StepHighlightScale();
  if (target_ == nullptr) return;
  Screen* focused = target_->GetFocusedElement();
  if (focused == nullptr && manager_ != nullptr) focused = manager_->GetFocusedElement();
  if (focused == nullptr) return;
  // Once the focus is in another menu list, that list is followed from then on.
  if (focused->GetParent() != nullptr && focused->GetParent()->type_code() == kMenuListType)
    target_ = focused->GetParent();
  const bool image = type_code_ == 13;
  int32_t& shown = image ? image_ids_[0] : text_id_;
  // Word 0 of the item holds the text id and word 1 the image id.
  const int32_t wanted = static_cast<int32_t>(focused->spare_words()[image ? 1 : 0]);
  // From full opacity, 30 steps fade the old description out, the last of them swaps the content,
  // and 30 more bring the new one in. If the focus returns before the fade reaches 0, the old
  // description simply brightens again.
  if (shown == wanted) {
    if (fade_ < fade_steps_) ++fade_;
    return;
  }
  if (fade_ > 0) --fade_;
  if (fade_ > 0) return;
  shown = wanted;
  if (image) CreateImages();
  else UpdateText();
}

void FocusDescription::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  const uint32_t now = ElementClockMs();
  // The unsigned difference stays right when the clock wraps. The glyph is changed in place, so
  // each blink starts from what the previous one left.
  if (text_ != nullptr && int64_t{now - last_blink_} > guest_data::kFocusBlinkMilliseconds) {
    // A glyph of code 26 blinks: the first 26 becomes 27, or else the first 27 becomes 26.
    auto* glyph = const_cast<uint8_t*>(TextFindChar(text_, kBlinkOff));
    if (glyph != nullptr) {
      *glyph = kBlinkOn;
    } else if ((glyph = const_cast<uint8_t*>(TextFindChar(text_, kBlinkOn))) != nullptr) {
      *glyph = kBlinkOff;
    }
    last_blink_ = now;
  }
  ScreenFrame faded = parent;
  // A fade of 15 out of 30 halves the parent's opacity. Without a target the fade stays at 30,
  // which is full opacity.
  faded.opacity = parent.opacity * (static_cast<float>(fade_) / static_cast<float>(fade_steps_));
  Screen::DrawSelf(faded, renderer);
}
