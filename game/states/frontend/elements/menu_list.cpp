/*
 * Lays out, steers and draws a column of items whose focus is the index selected_; an index
 * outside the children means no focus. Read loads that index before the children exist, so
 * ReadChildren checks it afterwards. Update turns pad input into focus moves, tells the old and
 * new items, and sets the highlight that DrawChildren uses to place the background effect. A
 * sideways move hands the focus to a neighbouring list and leaves this one without any.
 */
#include "game/states/frontend/elements/menu_list.h"

#include <algorithm>

#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_manager.h"

MenuList::MenuList(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

MenuList::~MenuList() {
  // The bar is made only once the whole record has been read, so a failed load leaves it null.
  if (bar_ != nullptr) {
    bar_->ReleaseTexture();
    delete bar_;
  }
}

void MenuList::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  selected_ = in.S32();
  row_spacing_ = in.S32();
  if (in.cut_short()) {
    // A record cut short must not leave a half-read focus behind.
    selected_ = -1;
    return FailLoad(stream, "the menu list's record is cut short");
  }
  bar_ = new Sprite();
  Engine* engine = GetEngineOrNull();
  const int file = engine != nullptr && engine->archive_manager() != nullptr
                       ? engine->archive_manager()->FindFile(guest_data::kMenuListBarTextureName)
                       : -1;
  if (file != -1) bar_->SetTexture(file, GetRenderer());
  bar_->SetTexCoords(guest_data::kMenuListBarTexCoordMin, guest_data::kMenuListBarTexCoordMin,
                     guest_data::kMenuListBarTexCoordMax, guest_data::kMenuListBarTexCoordMax);
}

void MenuList::ReadChildren(MemoryStream& stream) {
  Screen::ReadChildren(stream);
  if (load_failed_) return;
  if (selected_ < -1 || selected_ >= child_count_) {
    selected_ = -1;
    FailLoad(stream, "the menu list's focused item is not one of its items");
  }
}

Screen* MenuList::GetFocusedElement() { return HasFocusIndex() ? children_[selected_] : nullptr; }

void MenuList::LayOut() {
  width_ = 0;
  height_ = 0;
  // The first pass measures: the widest item gives the width, and the height counts a spacing
  // after the last item too. Two items 40 high with a spacing of 10 make 100.
  for (int i = 0; i < child_count_; ++i) {
    const Screen* item = children_[i];
    width_ = std::max(width_, item->width());
    height_ = WrapToS32(int64_t{height_} + item->height() + row_spacing_);
  }
  int32_t y = 0;
  for (int i = 0; i < child_count_; ++i) {
    Screen* item = children_[i];
    int32_t x;
    // A negative x is an offset from the middle of the list: -100 in a list 400 wide becomes 100.
    // Otherwise the alignment bits decide, 0x04 (centred) before 0x02 (right), with the left edge
    // as the default.
    if (item->x() < 0) {
      x = WrapToS32(int64_t{item->x()} + width_ / 2);
    } else if ((text_alignment_ & 0x04) != 0) {
      x = WrapToS32((int64_t{width_} - item->width()) / 2);
    } else if ((text_alignment_ & 0x02) != 0) {
      x = WrapToS32(int64_t{width_} - item->width());
    } else {
      x = 0;
    }
    item->set_position(x, y);
    y = WrapToS32(int64_t{y} + row_spacing_ + item->height());
  }
  if (Screen* focused = GetFocusedElement()) focused->Activate();
}

Screen* MenuList::Step(int32_t direction) {
  if (!HasFocusIndex()) return GetFocusedElement();
  const int32_t start = selected_;
  do {
    // Adding the count keeps the remainder from going negative: up from item 0 of 5 gives (0 + 5 -
    // 1) % 5 = 4. Coming back to the start ends the loop when all the other items are disabled.
    selected_ = (selected_ + child_count_ + direction) % child_count_;
  } while (children_[selected_]->disabled() && selected_ != start);
  return GetFocusedElement();
}

Screen* MenuList::MoveUp() { return Step(-1); }
Screen* MenuList::MoveDown() { return Step(+1); }

// The same walk as Step on a copy of the index, so the focus does not move. Ending on selected_
// means there is no other enabled item.
bool MenuList::HasOtherItem(int32_t direction) const {
  if (!HasFocusIndex()) return false;
  int32_t index = selected_;
  do {
    index = (index + child_count_ + direction) % child_count_;
  } while (children_[index]->disabled() && index != selected_);
  return index != selected_ && !children_[index]->disabled();
}

bool MenuList::HasOtherItemBackward() { return HasOtherItem(-1); }
bool MenuList::HasOtherItemForward() { return HasOtherItem(+1); }

bool MenuList::HasEnabledItem() const {
  for (int i = 0; i < child_count_; ++i)
    if (!children_[i]->disabled()) return true;
  return false;
}

MenuList* MenuList::FindListBeside(bool right) {
  Screen* parent = GetParent();
  Screen* focused = GetFocusedElement();
  if (parent == nullptr || focused == nullptr) return nullptr;
  // The search starts at this list's near edge, at the middle height of the focused item, both
  // shifted by the parent's position. A list at x 100, 300 wide, in a parent at 50 searches to the
  // right from 450.
  const int64_t edge_x = right ? int64_t{x_} + width_ : x_;
  const int32_t x = WrapToS32(edge_x + parent->x());
  const int32_t y = WrapToS32(int64_t{parent->y()} + y_ + focused->y() + focused->height() / 2);
  int32_t edge = WrapToS32(int64_t{x} + (right ? 1280 : -1280));
  auto* other = dynamic_cast<MenuList*>(parent->FindNearestInRow(x, y, &edge, type_code_));
  // A list with all its items disabled is turned down, since MoveSideways needs an enabled item to
  // land on.
  return other != nullptr && other != this && other->HasEnabledItem() ? other : nullptr;
}

bool MenuList::HasListToLeft() { return FindListBeside(false) != nullptr; }
bool MenuList::HasListToRight() { return FindListBeside(true) != nullptr; }

Screen* MenuList::MoveSideways(bool right) {
  MenuList* other = FindListBeside(right);
  if (other == nullptr) return GetFocusedElement();
  // The row index is kept where the other list is long enough: index 5 going to a list of 3 lands
  // on 2. FindListBeside has made sure that list has at least one item.
  other->selected_ = std::min(selected_, other->child_count_ - 1);
  // Giving up the focus here keeps the two lists from both holding it.
  selected_ = -1;
  // An enabled item exists, so the upward walk finds one.
  if (other->GetFocusedElement()->disabled()) other->MoveUp();
  return other->GetFocusedElement();
}

void MenuList::Update() {
  Screen::Update();
  // These two checks only disable or hide; nothing here enables the items again.
  if (Screen* item = FindByName(guest_data::kMenuListInPlayItemName)) {
    if (IsGameInPlay()) item->set_disabled(true);
  }
  if (Screen* item = FindByName(guest_data::kMenuListSnapshotItemName)) {
    if (GameplaySnapshotId() != -1) {
      item->set_disabled(true);
      item->SetVisible(false);
    }
  }
  if (HasFocusIndex()) {
    Screen* old = GetFocusedElement();
    Screen* current = old;
    // An item disabled while it had the focus, perhaps just above, passes it on before the pad is
    // looked at.
    if (current->disabled()) current = MoveDown();
    if (IsUpPressed()) {
      current = MoveUp();
    } else if (IsDownPressed()) {
      current = MoveDown();
    } else if (IsRightPressed()) {
      current = MoveRight();
      // Cleared so that the list now holding the focus does not act on the same press in its own
      // update.
      ClearInput();
    } else if (IsLeftPressed()) {
      current = MoveLeft();
      ClearInput();
    }
    // Covers a move forced by a disabled item as well as one made with the pad.
    if (current != old) {
      old->Deactivate();
      if (current != nullptr) current->Activate();
      PlayFrontEndSound(guest_data::kScreenMoveSound);
    }
    // Accept is ignored until the manager's frame count passes 4. After a sideways move this list
    // has no focused element, hence the null check.
    if (manager_ != nullptr && manager_->GetFrameCount() > 4 && IsAcceptPressed()) {
      if (Screen* focused = GetFocusedElement()) focused->Press();
    }
  }
  // Runs without a focus too, which clears the highlight of an item whose focus went to another
  // list.
  for (int i = 0; i < child_count_; ++i) children_[i]->set_highlighted(i == selected_);
}

void MenuList::DrawChildren(const ScreenFrame& parent, Renderer* renderer) {
  if (children_ == nullptr) return;
  ScreenFrame frame;
  ComputeFrame(&frame, parent);
  const int64_t n = manager_ != nullptr ? manager_->GetFrameCount() : 0;
  for (int i = 0; i < child_count_; ++i) {
    Screen* item = children_[i];
    // Each item starts 9 frames after the one above it, first as a bar for 8 frames and then in
    // full. Item 2 shows its bar from frame 19 and itself from frame 27. Without a manager the
    // frame stays 0 and nothing is drawn.
    const int64_t t = n - int64_t{9} * i;
    if (t < 1) continue;
    if (!frame.ClipHolds(int64_t{frame.x} + item->x(), int64_t{frame.y} + item->y(), item->width(), item->height()))
      continue;  // scrolled out of its panel, or off the screen
    if (t < 9) {
      if (bar_ == nullptr) continue;
      // The bar is 600 by 30, so subtracting 300 and 15 centres it on the item.
      bar_->SetRect(WrapToS32(int64_t{frame.x} + item->x() + item->width() / 2 - 300),
                    WrapToS32(int64_t{frame.y} + item->y() + item->height() / 2 - 15), 600, 30);
      const uint32_t alpha = static_cast<uint32_t>(SaturateToInt32(guest_data::kMenuListBarAlpha * frame.opacity));
      // Only the top byte, the alpha, is replaced; the colour below it is kept.
      bar_->colour = (bar_->colour & 0x00FFFFFF) | ((alpha & 0xFF) << 24);
      bar_->Draw(renderer, nullptr);
      continue;
    }
    item->Draw(frame, renderer);
    if (item->highlighted() && manager_ != nullptr)
      manager_->PlaceBackgroundEffect(WrapToS32(int64_t{frame.x} + item->x()), WrapToS32(int64_t{frame.y} + item->y()),
                                      item->width(), item->height());
  }
}
