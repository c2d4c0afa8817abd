#include "game/states/frontend/elements/menu_page.h"

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_manager.h"

MenuPage::MenuPage(int32_t type_code, ScreenManager* manager) : Screen(type_code, manager, nullptr) {}

MenuPage::~MenuPage() {
  if (manager_ != nullptr) manager_->RestartBackground();
}

void MenuPage::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  background_level_ = in.S32();
  rate_ = in.S32();
  background_shown_ = in.U32() != 0;
  if (in.cut_short()) return FailLoad(stream, "the menu page's record is cut short");
  // A pass-on page hands on its first list from the third word: a shorter list has nothing to hand on.
  if (type_code_ == 2 && command_counts_[0] < 2) return FailLoad(stream, "a pass-on page's list holds fewer than 2 words");
  // The back list: a leading 0 means B does nothing; no list at all means B goes back one screen.
  if (command_counts_[1] > 0 && command_words_[1][0] == 0) {
    command_counts_[1] = 0;
  } else if (command_counts_[1] == 0) {
    command_words_[1][0] = 3;
    command_counts_[1] = 1;
  }
  if (manager_ != nullptr) manager_->RestartBackground();
}

void MenuPage::Activate() {
  SelectFrontEndBackground(background_level_);
  if (manager_ != nullptr) manager_->SetBackgroundEnabled(background_shown_);
}

void MenuPage::Animate() {
  StepHighlightScale();
  if (IsAcceptPressed()) {
    Press();
  } else if (IsBackPressed() && command_counts_[1] > 0) {
    PlayFrontEndSound(guest_data::kMenuPageBackSound);
    manager_->HandleCommand(command_words_[1], command_counts_[1], this);
  } else if (IsXPressed()) {
    OnX();
  }
  // A list of two words or fewer has nothing to pass on (its count would be 0 or negative).
  if (type_code_ == 2 && command_counts_[0] > 2)
    manager_->HandleCommand(command_words_[0] + 2, command_counts_[0] - 2, this);
}

float MenuPage::GetRate() const { return static_cast<float>(rate_) * guest_data::kScreenPageRateScale; }

float MenuPage::RateOf(const Screen* page) {
  const auto* menu_page = dynamic_cast<const MenuPage*>(page);
  return menu_page != nullptr ? menu_page->GetRate() : guest_data::kScreenDefaultPageRate;
}
