#pragma once
// Whether and where the graphics runtime's display devices draw. A display device made while drawing is on
// gets a drawing back end that carries its clears, draws and resolves out on OpenGL; effects made while it
// is on have their shaders translated at creation. Drawing is off until a program asks for it.

#include <cstdint>

namespace gfx::output {

enum class Mode : uint8_t {
  kOff,         // devices record their frames only
  // Frames are drawn into quor's window, on the window's thread and in its own GL context, while a window
  // shows them; with none, they are recorded only (nothing is drawn that nobody sees).
  kWhenShown,
  // Every present is drawn on a GL context of the device's own (through EGL, with no display needed) and
  // its picture can be read back (gfx::control::LastPresentedImage): tests and screenshots. Without a GL
  // context the device records only, and says so once.
  kEveryFrame,
};

void SetDrawing(Mode mode);
// On: every frame drawn (kEveryFrame).
void SetDrawing(bool on);
Mode DrawingMode();
// Any mode but kOff.
bool Drawing();

}  // namespace gfx::output
