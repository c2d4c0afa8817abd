/*
 * Reads the display mode for the configuration choice and sends formatted lines to the debug
 * output.
 */
#include "game/render/renderer_kernel.h"

#include <cstdarg>
#include <cstdio>

#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/video_mode.h"

RendererVideoMode ReadVideoMode() {
  XVideoMode mode{};
  XGetVideoMode(&mode);
  return RendererVideoMode{mode.display_width, mode.display_height, mode.interlaced, mode.widescreen, mode.hi_def};
}

void RendererLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters and the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Printed through "%s" so that percent signs in the finished line are not formatted again.
  DbgPrint("%s", line);
}
