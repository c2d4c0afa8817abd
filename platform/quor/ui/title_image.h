#pragma once
// What the window shows under its dialogs: the title's pictures, drawn by a painter the graphics runtime
// sets. The window calls the painter on its own thread, with its GL context current.

namespace quor::ui {

class TitlePainter {
 public:
  // Draws the title's newest picture into the bound framebuffer of `width` x `height` pixels, and the rest
  // of it black, once a window frame before the dialogs. False, with nothing drawn, while there is none.
  virtual bool Paint(int width, int height) = 0;
  // The window's GL context is about to go (still current): what the painter made in it is let go.
  virtual void ContextEnding() = 0;

 protected:
  ~TitlePainter() = default;
};

// The painter lives as long as the process; null until one is set.
void SetTitlePainter(TitlePainter* painter);
TitlePainter* GetTitlePainter();

// Whether a window shows the title's pictures (so drawing them is worth it).
bool TitleImageShown();
void SetTitleImageShown(bool shown);

}  // namespace quor::ui
