#pragma once
// Keeps the loading screen alive while long preparation runs on the main thread: at most one loading
// frame per interval of the kernel clock.

class LevelGeometryBase;
class Renderer;

// What the gameplay state offers for the loading frames drawn outside the front end.
class LoadingScreenSource {
 public:
  virtual ~LoadingScreenSource() = default;
  virtual void DrawLoadingScreenFrame(Renderer* renderer) = 0;
};

// Draws one loading frame when more than the interval has passed since the record's time stamp, and
// then restamps it.
void LoadingScreenTick(LevelGeometryBase* record, Renderer* renderer);
