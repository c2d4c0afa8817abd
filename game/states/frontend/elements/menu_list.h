#pragma once
// The front end's menu: a column of items (its children) of which one has the focus. It lays the items
// out, moves the focus with the pad (up and down within the list, left and right to the nearest list of
// its type on the same row), skips disabled items, presses the focused item on accept and brings its
// items into view one after another when the screen opens.

#include <cstdint>

#include "game/states/frontend/screen.h"

class MenuList : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  MenuList(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);
  ~MenuList() override;

  void Read(MemoryStream& stream) override;
  // Refuses a focused index the children do not hold.
  void ReadChildren(MemoryStream& stream) override;
  void FitToContent() override { LayOut(); }
  Screen* GetFocusedElement() override;
  void Update() override;
  void DrawChildren(const ScreenFrame& parent, Renderer* renderer) override;

  // True when another enabled item lies that way (wrapping), or a list of this type with an enabled item
  // lies on the focused item's row.
  virtual bool HasOtherItemBackward();
  virtual bool HasOtherItemForward();
  virtual bool HasListToLeft();
  virtual bool HasListToRight();

  void LayOut();
  // Each returns the element that has the focus afterwards. Up and down wrap and skip disabled items;
  // a list without items or without a focus stays as it is.
  Screen* MoveUp();
  Screen* MoveDown();
  Screen* MoveLeft() { return MoveSideways(false); }
  Screen* MoveRight() { return MoveSideways(true); }

  int32_t selected() const { return selected_; }
  void set_selected(int32_t index) { selected_ = index; }
  int32_t row_spacing() const { return row_spacing_; }
  Sprite* bar() const { return bar_; }
  bool HasEnabledItem() const;

 protected:
  int32_t selected_ = -1;
  int32_t row_spacing_ = 0;
  Sprite* bar_ = nullptr;

 private:
  bool HasFocusIndex() const { return selected_ >= 0 && selected_ < child_count_; }
  Screen* Step(int32_t direction);
  bool HasOtherItem(int32_t direction) const;
  // The nearest list of this type on the focused item's row, to the right or the left; null when none.
  MenuList* FindListBeside(bool right);
  Screen* MoveSideways(bool right);
};
