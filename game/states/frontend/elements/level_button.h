#pragma once
// The button of one level (screen type 5): its text is the level's name, pressing it starts the level,
// it hides itself while the front end does not offer its level, and draws a lock over itself while
// disabled.

#include <cstdint>

#include "game/states/front_end_state.h"
#include "game/states/frontend/screen.h"

class LevelButton : public Screen, public FocusedLevelSource {
 public:
  LevelButton(int32_t type_code, Screen* parent);
  // Releases the lock image's texture.
  ~LevelButton() override;

  // The level and, when the front end knows it, the command that starts it and (without a base image)
  // its name as the text.
  void SetLevel(int32_t level_id);
  // The base record, then the level id (u32).
  void Read(MemoryStream& stream) override;
  // The texts and the visibility again; the list then lays itself out anew.
  void RefreshTexts() override;
  // Visible: the size as read; hidden: no size, so the list leaves no gap.
  void FitToContent() override;
  void Animate() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;
  int32_t GetFocusedLevelId() const override { return levelId; }

  // A button of an alternate level shows while the row's normal level is out of time; a row level with
  // an alternate shows while it is within time; any other shows. Hidden is also disabled.
  void ApplyVisibilityRule();

  // Fields in order, after the element.
  int32_t levelId = -1;
  Sprite* lockImage = nullptr;  // owned
  int32_t readWidth = -1;
  int32_t readHeight = -1;
};
