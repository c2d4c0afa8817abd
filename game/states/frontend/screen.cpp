/*
 * Builds a tree of front-end elements from a stream, lays each one out, animates it and draws it.
 * Load takes an element through its record, its children (made by the manager from the same
 * stream), its text, images, size and anchor, and a refused child marks its parent as failed too.
 * Positions are relative to the parent, so drawing hands a ScreenFrame down the tree that adds up
 * offsets and carries opacity and clip. An element owns its children, sprites, name and text and
 * frees them, but only borrows its manager and parent. Command lists are passed to the manager,
 * and menu input is read from the engine's shared event set.
 */
#include "game/states/frontend/screen.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/text_tokens.h"

namespace {

// Reads that notice a record cut short: the stream's helpers fill missing bytes with zeros silently.
struct RecordReader {
  MemoryStream& stream;
  bool short_read = false;

  // The flag is never cleared, so a caller can read a whole record and test it once at the end.
  void Bytes(void* destination, int n) {
    if (stream.Read(destination, n) != n) short_read = true;
  }
  // Assembles the word low byte first: 01 02 00 00 gives 0x0201, or 513. The top byte is cast
  // before its shift so that it cannot run into the sign bit of an int.
  uint32_t U32() {
    uint8_t b[4] = {};
    Bytes(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  uint8_t U8() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
  }
};

// The result is a new[] buffer that the caller must free with delete[].
char* CopyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

// Converting a float outside the 32-bit range is undefined in C++, so such values are pinned to
// the limits first. The bounds are written as 2^31 because a float cannot hold 2^31 - 1 exactly.
int32_t SaturateToS32(float value) {
  // Only NaN differs from itself, and it becomes 0.
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Positions and sizes come from files: sums wrap as 32-bit values instead of overflowing.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Takes the slot by reference and nulls it, so a slot can be freed repeatedly or refilled
// afterwards.
void FreeSprite(Sprite*& sprite) {
  if (sprite == nullptr) return;
  sprite->ReleaseTexture();
  delete sprite;
  sprite = nullptr;
}

// Null while there is no engine; the button queries then answer false and ClearInput does nothing.
InputEventSet* MenuInput() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? &engine->input_events() : nullptr;
}

// The codes are tested in order and the first hit answers.
template <size_t N>
bool AnyOf(const int (&codes)[N], bool (InputEventSet::*test)(int) const) {
  InputEventSet* input = MenuInput();
  if (input == nullptr) return false;
  for (int code : codes)
    if ((input->*test)(code)) return true;
  return false;
}

template <size_t N>
bool AnyPressed(const int (&codes)[N]) { return AnyOf(codes, &InputEventSet::WasPressed); }
template <size_t N>
bool AnyHeld(const int (&codes)[N]) { return AnyOf(codes, &InputEventSet::IsHeld); }

// Each table lists the codes that count as one menu action. AnyOf takes the length from the array,
// so codes can be added here alone.
constexpr int kUpCodes[] = {11, 76, 87};
constexpr int kDownCodes[] = {13, 77, 88};
constexpr int kLeftCodes[] = {12, 78, 89};
constexpr int kRightCodes[] = {14, 79, 90};
constexpr int kAcceptCodes[] = {19, 82, 84};
constexpr int kBackCodes[] = {62, 20, 83, 85};
constexpr int kXCodes[] = {61, 80};
constexpr int kYCodes[] = {47, 81};

}  // namespace

// The parent is only recorded. The element enters the parent's array through AddChild, and until
// then its creator must free it.
Screen::Screen(int32_t type_code, ScreenManager* manager, Screen* parent)
    : manager_(manager), parent_(parent), type_code_(type_code) {}

// Deletes the whole subtree but does not take the element out of its parent's array. A child must
// be popped before it is deleted on its own, or the parent would delete it again.
Screen::~Screen() {
  for (Sprite*& sprite : images_) FreeSprite(sprite);
  if (children_ != nullptr) {
    for (int i = 0; i < child_count_; ++i) delete children_[i];
    delete[] children_;
  }
  delete[] name_;
  delete[] text_;
}

// The type code is kept although the class is always plain Screen. The copy is not added to the
// given parent; the caller does that, as CopyInto does for the children.
Screen* Screen::ConstructCopy(const Screen& source, Screen* parent) {
  Screen* copy = new Screen(source.type_code_, parent != nullptr ? parent->manager_ : source.manager_, parent);
  CopyInto(copy, source);
  return copy;
}

// Text and image ids are copied instead of the buffers and sprites, so that no two elements free
// the same object. The visible, highlighted and disabled flags are left as they are in the copy.
void Screen::CopyInto(Screen* copy, const Screen& source) {
  copy->argument_ = source.argument_;
  copy->text_id_ = source.text_id_;
  std::memcpy(copy->colours_, source.colours_, sizeof colours_);
  copy->pulse_ = source.pulse_;
  copy->text_scale_ = source.text_scale_;
  copy->anchor_flags_ = source.anchor_flags_;
  copy->text_alignment_ = source.text_alignment_;
  std::memcpy(copy->image_ids_, source.image_ids_, sizeof image_ids_);
  copy->defer_images_ = source.defer_images_;
  copy->x_ = source.x_;
  copy->y_ = source.y_;
  copy->width_ = source.width_;
  copy->height_ = source.height_;
  copy->highlight_scale_ = source.highlight_scale_;
  std::memcpy(copy->command_counts_, source.command_counts_, sizeof command_counts_);
  std::memcpy(copy->command_words_, source.command_words_, sizeof command_words_);
  copy->current_scale_ = source.current_scale_;
  // The array is made even for a source with no children in it, since its presence is what marks a
  // container. The copy must not have an array yet, because the pointer is overwritten.
  if (source.children_ != nullptr) {
    copy->children_ = new Screen*[kMaxChildren]();
    for (int i = 0; i < source.child_count_; ++i) copy->AddChild(ConstructCopy(*source.children_[i], copy));
  }
}

void Screen::SetText(char* text) {
  // Without this test, setting the current text again would free the buffer about to be kept.
  if (text == text_) return;
  delete[] text_;
  text_ = text;
}

void Screen::FailLoad(const MemoryStream& stream, const char* fault) {
  load_failed_ = true;
  QuitOnDataFault(stream.source_name(), "screen element: %s", fault);
}

int Screen::Depth() const {
  int depth = 0;
  for (const Screen* e = parent_; e != nullptr; e = e->parent_) ++depth;
  return depth;
}

// The order matters: FitToContent measures the text and the first image, and ApplyAnchor needs the
// final size. With deferred images there is no sprite to measure, so an element without text keeps
// the size from its record.
void Screen::Load(MemoryStream& stream) {
  Read(stream);
  if (load_failed_) return;
  ReadChildren(stream);
  if (load_failed_) return;
  UpdateText();
  if (!defer_images_) CreateImages();
  FitToContent();
  ApplyAnchor();
}

// The order of the reads is the record's layout; moving one shifts every field after it.
void Screen::Read(MemoryStream& stream) {
  RecordReader in{stream};
  // The length is one byte, at most 255, so the 256-byte buffer has room for the terminator.
  const int name_length = in.U8();
  char name[256];
  in.Bytes(name, name_length);
  name[in.short_read ? 0 : name_length] = '\0';
  text_id_ = in.S32();
  for (uint32_t& colour : colours_) colour = in.U32();
  pulse_ = in.U32() != 0;
  spare_words_[0] = in.U32();
  spare_words_[1] = in.U32();
  text_scale_ = in.S32();
  anchor_flags_ = in.U32();
  text_alignment_ = in.U32();
  for (int32_t& id : image_ids_) id = in.S32();
  defer_images_ = in.U32() != 0;
  x_ = in.S32();
  y_ = in.S32();
  width_ = in.S32();
  height_ = in.S32();
  highlight_scale_ = in.S32();
  for (int list = 0; list < kCommandListCount; ++list) {
    const uint32_t count = in.U32();
    // Tested before any word is read, because a row of command_words_ holds only 8.
    if (count > kMaxCommandWords) {
      command_counts_[list] = 0;
      return FailLoad(stream, "a command list holds more than 8 words");
    }
    for (uint32_t i = 0; i < count; ++i) command_words_[list][i] = in.U32();
    command_counts_[list] = static_cast<int32_t>(count);
  }
  const bool has_children = in.U8() != 0;
  // One test covers every read above, since missing bytes came in as zeros and kept the loops
  // bounded. The counts are cleared so that a partly read command list can never run.
  if (in.short_read) {
    for (int32_t& count : command_counts_) count = 0;
    return FailLoad(stream, "the record is cut short");
  }
  delete[] name_;
  name_ = CopyText(name);
  // The array tells ReadChildren that a children block follows this record.
  if (has_children && children_ == nullptr) children_ = new Screen*[kMaxChildren]();
}

// The block's count is in entries, not elements: a leaf uses one and an element with a child array
// uses two. A leaf, a container and another leaf are stored as 4, and used goes 1, 3, 4 before the
// loop ends.
void Screen::ReadChildren(MemoryStream& stream) {
  if (children_ == nullptr) return;
  RecordReader in{stream};
  const uint32_t entries = in.U32();
  if (in.short_read) return FailLoad(stream, "the children block is cut short");
  child_count_ = 0;
  uint32_t used = 0;
  while (used < entries) {
    // Checked before the element is created, so AddChild below cannot refuse it and leave it
    // without an owner.
    if (child_count_ == kMaxChildren) return FailLoad(stream, "more than 32 children");
    // The root has depth 0, so the deepest element accepted is at depth 15.
    if (Depth() + 1 >= kMaxDepth) return FailLoad(stream, "elements nested too deeply");
    Screen* element = manager_->CreateScreenFromStream(stream, this, argument_);
    if (element == nullptr) {
      load_failed_ = true;  // the manager reported it
      return;
    }
    // Added even if its own load failed, so that this element's destructor frees it.
    AddChild(element);
    if (element->load_failed_) {
      load_failed_ = true;
      return;
    }
    used += element->children_ != nullptr ? 2 : 1;
  }
}

// An id of -1 means no text. ExpandTextTokens must return a new[] buffer, because the element
// frees it with delete[].
void Screen::UpdateText() {
  char* previous = text_;
  text_ = text_id_ == -1 ? nullptr : ExpandTextTokens(GetString(static_cast<uint32_t>(text_id_)));
  delete[] previous;
}

// Can be run again: each slot is freed before it is refilled, and a slot whose id is -1 stays
// empty.
void Screen::CreateImages() {
  for (int slot = 0; slot < kImageCount; ++slot) {
    FreeSprite(images_[slot]);
    if (image_ids_[slot] == -1) continue;
    Sprite* sprite = new Sprite();
    sprite->SetTexture(image_ids_[slot], GetRenderer());
    using namespace guest_data;
    sprite->SetTexCoords(kScreenTexCoordMin, kScreenTexCoordMin, kScreenTexCoordMax, kScreenTexCoordMax);
    images_[slot] = sprite;
  }
}

// A size of -1 asks for the content's size, each dimension on its own: width 200 with height -1
// keeps 200 and takes only the height. Text takes precedence over the image, and only image slot 0
// counts.
void Screen::FitToContent() {
  if (text_ != nullptr) {
    if (width_ == -1) width_ = MeasureTextWidth(text_);
    if (height_ == -1) height_ = MeasureTextHeight(text_);
  } else if (images_[0] != nullptr) {
    if (width_ == -1) width_ = static_cast<int32_t>(images_[0]->GetTextureWidth());
    if (height_ == -1) height_ = static_cast<int32_t>(images_[0]->GetTextureHeight());
  }
}

// Turns an anchor point into the left and top edges. Bits 0x01 and 0x08 keep the position and
// override the others; 0x02 and 0x10 anchor the far edge, 0x04 and 0x20 the centre. With x 640,
// width 201 and 0x04, x becomes 640 - 100 = 540. A second call would move the element again, so it
// must run once per load.
void Screen::ApplyAnchor() {
  // Unsigned arithmetic: the moves wrap rather than overflow on extreme sizes from a file.
  auto move_back = [](int32_t& at, int32_t by) {
    at = static_cast<int32_t>(static_cast<uint32_t>(at) - static_cast<uint32_t>(by));
  };
  if ((anchor_flags_ & 0x01) == 0) {
    if ((anchor_flags_ & 0x02) != 0) move_back(x_, width_);
    else if ((anchor_flags_ & 0x04) != 0) move_back(x_, width_ / 2);
  }
  if ((anchor_flags_ & 0x08) == 0) {
    if ((anchor_flags_ & 0x10) != 0) move_back(y_, height_);
    else if ((anchor_flags_ & 0x20) != 0) move_back(y_, height_ / 2);
  }
}

// Searches depth first, the element before its children, and returns the first highlighted one,
// even if it is hidden.
Screen* Screen::GetFocusedElement() {
  if (highlighted_) return this;
  for (int i = 0; i < child_count_; ++i)
    if (Screen* found = children_[i]->GetFocusedElement()) return found;
  return nullptr;
}

// Only the strings change; sizes and positions stay as they were fitted at load.
void Screen::RefreshTexts() {
  UpdateText();
  for (int i = 0; i < child_count_; ++i) children_[i]->RefreshTexts();
}

// Meant for the root of a tree: Update already updates and animates the children, so ticking a
// child as well would step it twice.
void Screen::Tick() {
  Update();
  Animate();
}

void Screen::Update() {
  if (children_ == nullptr) return;
  for (int i = 0; i < child_count_; ++i) {
    children_[i]->Update();
    children_[i]->Animate();
  }
}

// Scales are 16.16 fixed point, 0x10000 being 1.0. Each call covers an eighth of the remaining
// distance: from 65536 towards 98304 the first step is 4096, the next 3584. Division truncates, so
// the scale comes to rest up to 7 units short of the target. The difference is taken in 64 bits
// because the target comes from a file.
void Screen::StepHighlightScale() {
  const int32_t target = highlighted_ ? highlight_scale_ : 0x10000;
  const int64_t step = (static_cast<int64_t>(target) - current_scale_) / 8;
  current_scale_ = static_cast<int32_t>(current_scale_ + step);
}

// Runs command list 0; an element without one stays silent. The command comes last, so the element
// is not touched after the manager has acted on it.
void Screen::Press() {
  if (command_counts_[0] < 1) return;
  PlayFrontEndSound(guest_data::kScreenPressSound);
  manager_->HandleCommand(command_words_[0], command_counts_[0], this);
}

// The same for list 2, with the same sound.
void Screen::RunCompletionCommands() {
  if (command_counts_[2] < 1) return;
  PlayFrontEndSound(guest_data::kScreenPressSound);
  manager_->HandleCommand(command_words_[2], command_counts_[2], this);
}

Screen* Screen::GetRoot() {
  Screen* e = this;
  while (e->parent_ != nullptr) e = e->parent_;
  return e;
}

// Does not set the element's parent, which must have been given at construction. When it returns
// false, the caller still owns the element.
bool Screen::AddChild(Screen* element) {
  if (children_ == nullptr) children_ = new Screen*[kMaxChildren]();
  if (child_count_ >= kMaxChildren) return false;
  children_[child_count_++] = element;
  return true;
}

// Ownership passes to the caller. The popped element still points to this parent.
Screen* Screen::PopChild() {
  if (child_count_ == 0) return nullptr;
  Screen* last = children_[--child_count_];
  children_[child_count_] = nullptr;
  return last;
}

// Copies made by ConstructCopy have no name, so this search passes over them.
Screen* Screen::FindByName(const char* name) {
  if (name_ != nullptr && name != nullptr && std::strcmp(name_, name) == 0) return this;
  for (int i = 0; i < child_count_; ++i)
    if (Screen* found = children_[i]->FindByName(name)) return found;
  return nullptr;
}

Screen* Screen::FindByType(int32_t type_code) {
  if (type_code_ == type_code) return this;
  for (int i = 0; i < child_count_; ++i)
    if (Screen* found = children_[i]->FindByType(type_code)) return found;
  return nullptr;
}

// Finds the element of a type nearest to x in the row at y, in the parent's coordinates. An edge
// right of x searches rightwards and one left of x leftwards; with both equal, nothing matches.
// Each hit pulls the edge in to its near side, so a later hit must be closer. From x 100 with edge
// 1000, a box at 400 sets the edge to 400, then one at 250 replaces it; in the opposite order the
// box at 400 fails.
Screen* Screen::FindNearestInRow(int32_t x, int32_t y, int32_t* edge, int32_t type_code) {
  const int64_t right = int64_t{x_} + width_;
  if (type_code_ == type_code && y_ < y && y < int64_t{y_} + height_) {
    if (x < *edge) {
      if (x < right && x_ < *edge) {
        *edge = x_;
        return this;
      }
    } else if (*edge < x) {
      if (x_ < x && right > *edge) {
        *edge = Wrap(right);
        return this;
      }
    }
  }
  Screen* result = nullptr;
  // Children work in this element's coordinates, so the point and edge are shifted in and the edge
  // is shifted back after a hit. The last hit is therefore the nearest one.
  int32_t local_edge = Wrap(int64_t{*edge} - x_);
  for (int i = 0; i < child_count_; ++i) {
    if (Screen* found = children_[i]->FindNearestInRow(Wrap(int64_t{x} - x_), Wrap(int64_t{y} - y_), &local_edge,
                                                       type_code)) {
      result = found;
      *edge = Wrap(int64_t{local_edge} + x_);
    }
  }
  return result;
}

void Screen::ShowChild(Screen* element) {
  if (element != nullptr) element->visible_ = true;
}

void Screen::HideChild(Screen* element) {
  if (element != nullptr) element->visible_ = false;
}

// The size is not measured again, although the text scale may have changed.
void Screen::CopyStyle(const Screen& source) {
  std::memcpy(colours_, source.colours_, sizeof colours_);
  pulse_ = source.pulse_;
  text_scale_ = source.text_scale_;
  text_alignment_ = source.text_alignment_;
}

// The text scale is 16.16 fixed point, hence the division by 65536. Without a renderer the result
// is 0, which FitToContent then stores as the size.
int32_t Screen::MeasureTextWidth(const char* text) const {
  Renderer* renderer = GetRenderer();
  if (renderer == nullptr) return 0;
  const float scale = static_cast<float>(text_scale_) / 65536.0f;
  return SaturateToS32(renderer->MeasureText(scale, scale, text, guest_data::kScreenTextFont));
}

int32_t Screen::MeasureTextHeight(const char* text) const {
  Renderer* renderer = GetRenderer();
  if (renderer == nullptr) return 0;
  const float scale = static_cast<float>(text_scale_) / 65536.0f;
  return SaturateToS32(renderer->MeasureTextHeight(text, guest_data::kScreenTextFont, scale, scale));
}

// Drawing.

void Screen::Draw(const ScreenFrame& parent, Renderer* renderer) {
  // DrawSelf does not test visibility, so this test covers the element that drawing starts from,
  // as DrawChildren does for those below. A hidden element hides its whole subtree.
  if (!visible_) return;
  DrawSelf(parent, renderer);
  DrawChildren(parent, renderer);
}

// Intersects the clip with the box, so it can only shrink: 0 to 1280 narrowed by left 200 and
// width 300 becomes 200 to 500. Sums are made in 64 bits and clamped to stay valid at extreme
// sizes. A box outside the clip leaves the low side above the high side, and ClipHolds then
// refuses every item of non-negative size.
void ScreenFrame::ClipTo(int64_t left, int64_t top, int64_t w, int64_t h) {
  auto narrow = [](int32_t* low, int32_t* high, int64_t start, int64_t length) {
    *low = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(*low, start), INT32_MIN, INT32_MAX));
    *high = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(*high, start + length), INT32_MIN, INT32_MAX));
  };
  narrow(&clip_left, &clip_right, left, w);
  narrow(&clip_top, &clip_bottom, top, h);
}

// Starting from a copy of the parent's frame is what passes on opacity and clip. The result is
// written last, so out may be the parent frame itself.
void Screen::ComputeFrame(ScreenFrame* out, const ScreenFrame& parent) const {
  ScreenFrame frame = parent;
  frame.x = Wrap(int64_t{parent.x} + x_);
  frame.y = Wrap(int64_t{parent.y} + y_);
  frame.width = width_;
  frame.height = height_;
  *out = frame;
}

void Screen::DrawChildren(const ScreenFrame& parent, Renderer* renderer) {
  if (children_ == nullptr) return;
  ScreenFrame frame;
  // The parent's frame comes in and this element's own frame goes to the children, so each level
  // adds its offset once: a child at 20 in a panel at 100 is drawn at 120.
  ComputeFrame(&frame, parent);
  for (int i = 0; i < child_count_; ++i) {
    Screen* child = children_[i];
    if (!child->visible_) continue;
    child->DrawSelf(frame, renderer);
    child->DrawChildren(frame, renderer);
  }
}

// The weight t belongs to a, not b. A channel is masked to 8 bits, not clamped, so the mix must
// stay within 0 to 255; 256 would wrap to 0.
uint32_t Screen::LerpColour(uint32_t a, uint32_t b, float t) {
  const float w = guest_data::kScreenFullWeight;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    const float mixed = std::fma(cb, w - t, ca * t);
    out |= (static_cast<uint32_t>(SaturateToS32(mixed)) & 0xFF) << shift;
  }
  return out;
}

// Opacity should lie within 0 to 1, since the new alpha is masked as well. 0xFF808080 at 0.5 gives
// 127.5, cut to 127, so 0x7F808080.
uint32_t Screen::ScaleAlpha(uint32_t colour, float opacity) {
  const float alpha = static_cast<float>(colour >> 24) * opacity;
  return (colour & 0x00FFFFFF) | ((static_cast<uint32_t>(SaturateToS32(alpha)) & 0xFF) << 24);
}

// Highlight or pulse outranks disabled. Colours 0 and 1 are the normal pair, 6 and 7 the disabled
// pair, and the pulse swings between the pairs 2, 3 and 4, 5.
void Screen::ChooseTextColours(uint32_t frame_count, float opacity, uint32_t out[2]) const {
  if (highlighted_ || pulse_) {
    using namespace guest_data;
    // The sine is raised to 0 to 2 before scaling, so t never changes sign.
    const float t = (std::sin(static_cast<float>(frame_count) * kScreenPulseFrequency) + 1.0f) * kScreenPulseScale;
    out[0] = LerpColour(colours_[2], colours_[4], t);
    out[1] = LerpColour(colours_[3], colours_[5], t);
  } else if (disabled_) {
    out[0] = colours_[6];
    out[1] = colours_[7];
  } else {
    out[0] = colours_[0];
    out[1] = colours_[1];
  }
  out[0] = ScaleAlpha(out[0], opacity);
  out[1] = ScaleAlpha(out[1], opacity);
}

// Moves the drawing point to the centre or far side of the box to suit the alignment flags that
// the renderer also receives: x 100, width 201 and 0x04 give 200. Here the centre bit wins over
// the far-edge bit, the reverse of ApplyAnchor. The highlight scale is not used, so only images
// grow.
void Screen::DrawText(const char* text, const ScreenFrame& parent, Renderer* renderer) {
  float x = static_cast<float>(Wrap(int64_t{parent.x} + x_));
  float y = static_cast<float>(Wrap(int64_t{parent.y} + y_));
  if ((text_alignment_ & 0x04) != 0) x += static_cast<float>(width_ / 2);
  else if ((text_alignment_ & 0x02) != 0) x += static_cast<float>(width_);
  if ((text_alignment_ & 0x20) != 0) y += static_cast<float>(height_ / 2);
  else if ((text_alignment_ & 0x10) != 0) y += static_cast<float>(height_);
  const float scale = static_cast<float>(text_scale_) / 65536.0f;
  uint32_t pair[2];
  ChooseTextColours(manager_ != nullptr ? manager_->GetFrameCount() : 0, parent.opacity, pair);
  if (renderer == nullptr) return;
  renderer->DrawText(x, y, scale, scale, guest_data::kScreenTextLineSpacing, text, guest_data::kScreenTextFont,
                     pair[0], pair[1], text_alignment_);
}

// Scales about the centre of the box: x 100, width 200 at scale 0x18000 gives width 300 and left
// 100 + 100 - 150 = 50. The products are 64-bit because a size times a 16.16 scale soon exceeds 32
// bits.
void Screen::ComputeImageRect(const ScreenFrame& parent, int32_t out[4]) const {
  const int32_t w = static_cast<int32_t>((static_cast<int64_t>(width_) * current_scale_) / 65536);
  const int32_t h = static_cast<int32_t>((static_cast<int64_t>(height_) * current_scale_) / 65536);
  out[0] = Wrap(int64_t{parent.x} + x_ + width_ / 2 - w / 2);
  out[1] = Wrap(int64_t{parent.y} + y_ + height_ / 2 - h / 2);
  out[2] = w;
  out[3] = h;
}

void Screen::DrawImage(Sprite* sprite, const ScreenFrame& parent, Renderer* renderer) {
  int32_t rect[4];
  ComputeImageRect(parent, rect);
  sprite->SetRect(rect[0], rect[1], rect[2], rect[3]);
  // Computed from the constant at each draw, not from the sprite's current alpha, so opacity does
  // not build up from frame to frame.
  const uint32_t alpha = static_cast<uint32_t>(SaturateToS32(guest_data::kScreenImageAlpha * parent.opacity));
  sprite->colour = (sprite->colour & 0x00FFFFFF) | ((alpha & 0xFF) << 24);
  sprite->Draw(renderer, nullptr);
}

void Screen::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  // Deferred images are made at the first draw whose box overlaps the 1280 by 720 screen, and are
  // then kept. All three slots depend on slot 0 having an id.
  if (defer_images_ && image_ids_[0] != -1 && images_[0] == nullptr) {
    int32_t r[4];
    ComputeImageRect(parent, r);
    const int64_t left = r[0], top = r[1];
    if (left < 1280 && left + r[2] > 0 && top < 720 && top + r[3] > 0) CreateImages();
  }
  if (images_[0] != nullptr) DrawImage(images_[0], parent, renderer);
  if (text_ != nullptr) DrawText(text_, parent, renderer);
  // The overlay goes over the text. There is no fallback: a highlighted element without image 2
  // shows no overlay, even if it has image 1.
  Sprite* overlay = highlighted_ ? images_[2] : images_[1];
  if (overlay != nullptr) DrawImage(overlay, parent, renderer);
}

// Menu input.

bool Screen::IsUpPressed() { return AnyPressed(kUpCodes); }
bool Screen::IsDownPressed() { return AnyPressed(kDownCodes); }
bool Screen::IsLeftPressed() { return AnyPressed(kLeftCodes); }
bool Screen::IsRightPressed() { return AnyPressed(kRightCodes); }
bool Screen::IsAcceptPressed() { return AnyPressed(kAcceptCodes); }
bool Screen::IsBackPressed() { return AnyPressed(kBackCodes); }
bool Screen::IsXPressed() { return AnyPressed(kXCodes); }
bool Screen::IsYPressed() { return AnyPressed(kYCodes); }
bool Screen::IsUpHeld() { return AnyHeld(kUpCodes); }
bool Screen::IsDownHeld() { return AnyHeld(kDownCodes); }
bool Screen::IsLeftHeld() { return AnyHeld(kLeftCodes); }
bool Screen::IsRightHeld() { return AnyHeld(kRightCodes); }

// Acts on the one event set all elements share, not on the state of a single element.
void Screen::ClearInput() {
  if (InputEventSet* input = MenuInput()) input->Clear();
}
