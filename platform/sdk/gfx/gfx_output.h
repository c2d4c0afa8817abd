#pragma once
// Whether the graphics runtime's display devices draw. With drawing on, a display device made afterwards
// carries out every clear, draw and resolve on OpenGL (a context of its own, made through EGL, with no
// display needed) and, at each present, reads its picture back and hands it to quor's window. Effects made
// while drawing is on have their shaders translated at creation. Without a GL context the device records
// only, and says so once. Drawing is off until a program asks for it.

namespace gfx::output {

void SetDrawing(bool on);
bool Drawing();

}  // namespace gfx::output
