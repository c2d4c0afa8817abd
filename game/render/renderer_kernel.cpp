#include "game/render/renderer_kernel.h"

#include <cstdarg>
#include <cstdio>

#include "platform/quor/kernel/dbg_print.h"

RendererVideoMode ReadVideoMode() {
  // The kernel stand-in reports no video mode yet: the console's 1280 x 720 progressive widescreen
  // high-definition output is assumed.
  return RendererVideoMode{1280, 720, 0, 1, 1};
}

void RendererLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DbgPrint("%s", line);
}
