/*
 * Ties a menu button to one level: choosing it runs a command carrying the level's file id. Read
 * takes the level id from the end of the record, then sets the command, the visibility and the
 * lock image. Visibility is worked out again on each RefreshTexts, and a hidden button shrinks to
 * nothing so that its parent can close the gap.
 */
#include "game/states/frontend/elements/level_button.h"

#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/elements/level_element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"

namespace {

// The command that sets the front end's pending level.
constexpr uint32_t kSetLevelCommand[2] = {19, 6};

}  // namespace

// The parent must not be null: its manager is read here.
LevelButton::LevelButton(int32_t type_code, Screen* parent) : Screen(type_code, parent->manager(), parent) {}

LevelButton::~LevelButton() {
  // Still null when Read did not run or failed before making the image.
  if (lockImage == nullptr) return;
  lockImage->ReleaseTexture();
  delete lockImage;
}

void LevelButton::SetLevel(int32_t level_id) {
  levelId = level_id;
  FrontEndState* front_end = GetFrontEndState();
  const LevelInfo* level = front_end != nullptr ? front_end->FindLevel(level_id) : nullptr;
  // An unknown level keeps its id but gets no command or name.
  if (level == nullptr) return;
  command_counts_[0] = 3;
  command_words_[0][0] = kSetLevelCommand[0];
  command_words_[0][1] = kSetLevelCommand[1];
  command_words_[0][2] = static_cast<uint32_t>(level->fileId);
  // A button with its own image shows that instead of the level's name.
  if (image_ids_[0] != -1) return;
  text_id_ = level->NameTextId();
  UpdateText();
}

void LevelButton::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  // Kept because FitToContent overwrites the sizes, and a button shown again needs the ones from
  // the record.
  readWidth = width_;
  readHeight = height_;
  RecordTail in(stream);
  const int32_t level_id = in.S32();
  if (in.cut_short()) return FailLoad(stream, "the level button's record is cut short");
  SetLevel(level_id);
  ApplyVisibilityRule();
  lockImage = new Sprite();
  const int32_t file = FindGameFile(guest_data::kLevelLockImageFileName);
  if (file != -1) lockImage->SetTexture(file, GetRenderer());
  const auto& uv = guest_data::kLevelLockTexCoords;
  lockImage->SetTexCoords(uv[0], uv[1], uv[2], uv[3]);
}

void LevelButton::ApplyVisibilityRule() {
  visible_ = true;
  FrontEndState* front_end = GetFrontEndState();
  if (front_end == nullptr) return;
  if (front_end->IsAlternateLevelId(levelId)) {
    // A level and its alternate take turns: the normal one shows while it is within its time
    // limit, the alternate once it is not.
    visible_ = !front_end->IsLevelWithinTimeLimit(front_end->GetNormalLevelId(levelId));
  } else {
    const LevelInfo* alternate = front_end->GetAlternateLevel(levelId);
    if (alternate != nullptr && alternate->fileId != levelId) visible_ = front_end->IsLevelWithinTimeLimit(levelId);
  }
  if (!visible_) disabled_ = true;
}

void LevelButton::RefreshTexts() {
  Screen::RefreshTexts();
  // Visibility comes first because FitToContent depends on it; the parent is fitted last, from the
  // button's new size.
  ApplyVisibilityRule();
  UpdateText();
  CreateImages();
  FitToContent();
  ApplyAnchor();
  if (parent_ != nullptr) {
    parent_->FitToContent();
    parent_->ApplyAnchor();
  }
}

void LevelButton::FitToContent() {
  if (!visible_) {
    width_ = 0;
    height_ = 0;
    return;
  }
  width_ = readWidth;
  height_ = readHeight;
  // A size the record leaves open (-1) follows the text or image, as any element's.
  Screen::FitToContent();
}

void LevelButton::Animate() {
  if (!visible_) disabled_ = true;
  StepHighlightScale();
}

void LevelButton::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  Screen::DrawSelf(parent, renderer);
  // Drawn after the button itself, so the lock lies on top.
  if (disabled_ && lockImage != nullptr) DrawImage(lockImage, parent, renderer);
}

Screen* MakeLevelButton(uint32_t type, ScreenManager* manager, Screen* parent) {
  return MakeChildScreen<LevelButton>(type, manager, parent);
}
