#pragma once
// A selector that cycles with left and right through up to 8 options, each a text and a value; accept
// makes the shown option the game's setting. The game's subclasses bind it to one setting.

#include <cstdint>

#include "game/states/frontend/screen.h"

class OptionSelectorElement : public Screen {
 public:
  static constexpr int kMaxOptions = 8;
  static constexpr int kTextCapacity = 256;

  // Children take their parent's manager; `manager` serves an element made without a parent.
  OptionSelectorElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Read(MemoryStream& stream) override;
  // The label followed by the current option's name, cut to the 256-byte buffer.
  void UpdateText() override;
  void Update() override;

  // The option the game's setting has now, and making an option the setting; the plain selector is bound
  // to nothing (its committed index stands for the setting).
  virtual int32_t GetSelectedIndex() { return committed_index_; }
  virtual void ApplySelection(int32_t) {}

  int32_t option_count() const { return option_count_; }
  int32_t option_text_id(int i) const { return option_text_ids_[i]; }
  uint32_t option_value(int i) const { return option_values_[i]; }
  int32_t current_index() const { return current_index_; }
  int32_t committed_index() const { return committed_index_; }
  // The first spare word: the value of the current option.
  uint32_t value() const { return spare_words_[0]; }

 protected:
  int32_t option_count_ = 0;
  int32_t option_text_ids_[kMaxOptions] = {};
  uint32_t option_values_[kMaxOptions] = {};
  int32_t current_index_ = 0;
  int32_t committed_index_ = 0;

 private:
  // The game's index, or 0 when it names no option.
  int32_t ReadSelectedIndex();
};
