#pragma once
// What the states ask of a loading page's owners: the title state's loading bar, and the loading tips
// element that holds a loaded level until the player confirms it. The front end and the gameplay state
// ask the tips the same three things under their own names: the front end through LoadingTipsControl,
// the gameplay state's transition screen through LoadingProgressElement.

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

class LoadingProgressElement {
 public:
  virtual ~LoadingProgressElement() = default;
  virtual bool IsLoadReady() const = 0;
  // The load is done: the loading parts hide, the continue prompt shows and the element becomes ready.
  virtual void OnLoadComplete() = 0;
  // The player accepted while ready (a page that asks twice takes the first press as its own).
  virtual bool IsStartConfirmed() = 0;
};
