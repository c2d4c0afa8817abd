#pragma once
// The loading picture the title state keeps for the whole run and the loading screens draw: a backdrop in
// two halves, a zooming picture in two halves that shrinks onto the backdrop as the load progresses, and a
// centred picture that fades out.

#include <cstdint>

class Renderer;
class Sprite;

class LoadingBar {
 public:
  // The five sprites, without textures; a sprite that cannot be allocated stays null.
  LoadingBar();
  virtual ~LoadingBar();
  LoadingBar(const LoadingBar&) = delete;
  LoadingBar& operator=(const LoadingBar&) = delete;

  // The five textures and rectangles, then the initial progress.
  void Load(Renderer* renderer);
  // The fraction of the load done; at the fraction of a complete load the centre picture is hidden and the
  // zoom halves equal the backdrop's.
  void SetProgress(float fraction);
  void Draw(Renderer* renderer);

  Sprite* leftHalf = nullptr;
  Sprite* rightHalf = nullptr;
  Sprite* leftZoom = nullptr;
  Sprite* rightZoom = nullptr;
  Sprite* centre = nullptr;
  uint8_t centreVisible = 1;
};

// What the title state gives the loading screens: its loading bar.
class LoadingBarOwner {
 public:
  virtual ~LoadingBarOwner() = default;
  virtual LoadingBar* GetLoadingBar() = 0;
};

// Draws the title state's loading bar; nothing while there is none. The level states' screen managers draw
// it after the full clear of a loading page.
void DrawTitleLoadingBar(Renderer* renderer);
