/*
 * Shows loading progress on a 1280 by 720 screen by shrinking two picture halves and fading a
 * centre sprite. Load has to run before Draw has textures to show, and it ends by calling
 * SetProgress. SetProgress changes only the colour, rectangles and visibility that the next Draw
 * uses. Sprite pointers may be null, so each use checks first.
 */
#include "game/states/loading_bar.h"

#include "game/data/archive_manager.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/sprite.h"
#include "game/states/top_state_manager.h"
#include "game/states/title_state.h"

namespace {

Sprite* NewSprite() { return GameNew<Sprite>(); }

void FreeSprite(Sprite*& sprite) {
  if (sprite == nullptr) return;
  sprite->ReleaseTexture();
  GameDelete(sprite);
  sprite = nullptr;
}

void SetRect(Sprite* sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (sprite != nullptr) sprite->SetRect(x, y, w, h);
}

}  // namespace

LoadingBar::LoadingBar()
    : leftHalf(NewSprite()), rightHalf(NewSprite()), leftZoom(NewSprite()), rightZoom(NewSprite()),
      centre(NewSprite()) {}

LoadingBar::~LoadingBar() {
  FreeSprite(leftHalf);
  FreeSprite(rightHalf);
  FreeSprite(leftZoom);
  FreeSprite(rightZoom);
  FreeSprite(centre);
}

void LoadingBar::Load(Renderer* renderer) {
  using namespace guest_data;
  Sprite* sprites[5] = {leftHalf, rightHalf, leftZoom, rightZoom, centre};
  ArchiveManager* archives = GetArchiveManager();
  // The index ties a sprite to its texture name and coordinates, so this array must keep the order
  // of both tables.
  for (int i = 0; i < 5; ++i) {
    if (sprites[i] == nullptr) continue;
    const int32_t file = archives != nullptr ? archives->FindFile(kLoadingBarTextureNames[i]) : -1;
    if (file >= 0) sprites[i]->SetTexture(file, renderer);
    const float* uv = kLoadingBarTexCoords[i];
    sprites[i]->SetTexCoords(uv[0], uv[1], uv[2], uv[3]);
  }
  SetRect(leftHalf, 0, 0, 640, 720);
  SetRect(rightHalf, 640, 0, 640, 720);
  SetRect(leftZoom, 0, 0, 640, 720);
  SetRect(rightZoom, 640, 0, 640, 720);
  if (centre != nullptr) {
    // The size comes from the texture, so this must follow the loop above. A 400 by 200 picture
    // lands at x 440, y 260.
    const int32_t w = static_cast<int32_t>(centre->GetTextureWidth());
    const int32_t h = static_cast<int32_t>(centre->GetTextureHeight());
    centre->SetRect(640 - w / 2, 360 - h / 2, w, h);
  }
  SetProgress(kLoadingBarInitialProgress);
}

void LoadingBar::SetProgress(float fraction) {
  using namespace guest_data;
  const float r = kLoadingBarComplete - fraction;
  if (centre != nullptr) {
    // The value passes through a signed integer because converting a negative float straight to
    // unsigned is undefined.
    const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(kLoadingBarAlphaScale * r));
    centre->colour = (centre->colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
  }
  if (fraction == kLoadingBarComplete) centreVisible = 0;
  // The halves grow outwards from the seam at x 640, and n keeps the 16:9 shape. With f at 128, n
  // is 72: the left half starts at -128, -36, the right at 640, -36, and both measure 768 by 792.
  const auto f = static_cast<int32_t>(kLoadingBarZoomScale * r);
  const int32_t n = 720 * f / 1280;
  SetRect(leftZoom, -f, -n / 2, 640 + f, 720 + n);
  SetRect(rightZoom, 640, -n / 2, 640 + f, 720 + n);
}

void LoadingBar::Draw(Renderer* renderer) {
  for (Sprite* sprite : {leftHalf, rightHalf, leftZoom, rightZoom})
    if (sprite != nullptr) sprite->Draw(renderer, nullptr);
  if (centreVisible != 0 && centre != nullptr) centre->Draw(renderer, nullptr);
}

void DrawTitleLoadingBar(Renderer* renderer) {
  auto* owner = dynamic_cast<LoadingBarOwner*>(GetTitleState());
  LoadingBar* bar = owner != nullptr ? owner->GetLoadingBar() : nullptr;
  if (bar != nullptr) bar->Draw(renderer);
}
