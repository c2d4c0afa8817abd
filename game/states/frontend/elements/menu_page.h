#pragma once
// The top-level screen of a menu (screen types 1 and 2): the page's background settings, the page-wide
// accept, back and X buttons, and its command lists. A type-2 page passes straight on: it hands its first
// list from the third word on to the manager at every update.

#include <cstdint>

#include "game/states/frontend/screen.h"

class MenuPage : public Screen {
 public:
  MenuPage(int32_t type_code, ScreenManager* manager);
  ~MenuPage() override;

  void Read(MemoryStream& stream) override;
  void Animate() override;
  void Activate() override;
  // The X button; pages give it no action.
  virtual void OnX() {}

  // The rate word times the page rate scale.
  float GetRate() const;
  // For the screen manager's page-rate seam.
  static float RateOf(const Screen* page);

  int32_t background_level() const { return background_level_; }
  int32_t rate() const { return rate_; }
  bool background_shown() const { return background_shown_; }

 private:
  int32_t background_level_ = -1;
  int32_t rate_ = 0;
  bool background_shown_ = false;
};
