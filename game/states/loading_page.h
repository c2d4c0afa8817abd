#pragma once
// What the front end asks of the loading page's owners: the title state's loading bar, and the loading
// tips element that holds a loaded level until the player confirms it.

class Renderer;

class LoadingPageSource {
 public:
  virtual ~LoadingPageSource() = default;
  virtual void SetLoadingBarProgress(float value) = 0;
  virtual void DrawLoadingBar(Renderer* renderer) = 0;
};

class LoadingTipsControl {
 public:
  virtual ~LoadingTipsControl() = default;
  // The page's preload has stopped, so a level load may start.
  virtual bool IsPreloadStopped() = 0;
  // The level is built: the page now waits for the player.
  virtual void SetReady() = 0;
  virtual bool IsConfirmed() = 0;
};
