/*
 * Scrolls a subtree so that the focused element inside it sits in the middle of the panel. Animate
 * keeps a target until it loses its highlight, asks the manager for the next one, and moves the
 * two scroll offsets. DrawChildren subtracts those offsets from the frame its children are drawn
 * in, so the children's own positions never change.
 */
#include "game/states/frontend/elements/focus_panel.h"

#include "game/framework/guest_data.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/menu_list.h"
#include "game/states/frontend/screen_manager.h"

namespace {

// An eighth of the way each step, the last pixels one at a time.
int32_t Ease(int32_t scroll, int32_t wanted) {
  // From 0 towards 100 the steps are 12, then 11 (88 / 8). Below a distance of 8 the division
  // gives 0 and the single-pixel steps take over, so the target is reached exactly.
  const int64_t d = (int64_t{wanted} - scroll) / 8;
  if (d != 0) return WrapToS32(scroll + d);
  if (scroll < wanted) return scroll + 1;
  if (scroll > wanted) return scroll - 1;
  return scroll;
}

}  // namespace

FocusPanel::FocusPanel(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

void FocusPanel::Animate() {
  StepHighlightScale();
  Screen* previous = target_;
  if (target_ == nullptr || !target_->highlighted()) {
    target_ = manager_ != nullptr ? manager_->GetFocusedElement() : nullptr;
    if (target_ == nullptr) return;
  }
  int64_t x = target_->x();
  int64_t y = target_->y();
  // Sums the positions of the ancestors below the panel, which gives the target's place in panel
  // coordinates. Reaching the root first means the focus lies elsewhere: the scroll then stays
  // where it was.
  for (Screen* e = target_->GetParent(); e != this; e = e->GetParent()) {
    if (e == nullptr) {
      target_ = nullptr;  // not inside the panel
      return;
    }
    x += e->x();
    y += e->y();
  }
  // Puts centre on centre: a target at 300, 100 wide, in a panel 200 wide gives 300 + 50 - 100 =
  // 250.
  const int32_t wx = WrapToS32(x + target_->width() / 2 - width_ / 2);
  const int32_t wy = WrapToS32(y + target_->height() / 2 - height_ / 2);
  // With no earlier target there is nothing to ease from, so the panel jumps.
  if (previous == nullptr) {
    scroll_x_ = wx;
    scroll_y_ = wy;
  } else {
    scroll_x_ = Ease(scroll_x_, wx);
    scroll_y_ = Ease(scroll_y_, wy);
  }
  if (parent_ == nullptr) return;
  auto* list = dynamic_cast<MenuList*>(target_->GetParent());
  if (Screen* left = parent_->FindByName(guest_data::kFocusPanelLeftArrowName))
    left->SetVisible(list != nullptr && list->HasListToLeft());
  if (Screen* right = parent_->FindByName(guest_data::kFocusPanelRightArrowName))
    right->SetVisible(list != nullptr && list->HasListToRight());
}

void FocusPanel::DrawChildren(const ScreenFrame& parent, Renderer* renderer) {
  if (children_ == nullptr) return;
  ScreenFrame frame;
  ComputeFrame(&frame, parent);
  // What scrolls out of the panel's box is not drawn.
  frame.ClipTo(frame.x, frame.y, frame.width, frame.height);
  // The shift comes after the clip, which must stay on the panel's unscrolled box.
  frame.x = WrapToS32(int64_t{frame.x} - scroll_x_);
  frame.y = WrapToS32(int64_t{frame.y} - scroll_y_);
  for (int i = 0; i < child_count_; ++i) children_[i]->Draw(frame, renderer);
}
