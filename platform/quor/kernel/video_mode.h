#pragma once
// The console's display mode as the kernel reports it to the title.

#include <cstdint>

struct XVideoMode {
  uint32_t display_width;
  uint32_t display_height;
  uint32_t interlaced;  // non-zero: an interlaced mode
  uint32_t widescreen;  // non-zero: a 16:9 display
  uint32_t hi_def;      // non-zero: a high-definition mode
  float refresh_rate;
  uint32_t video_standard;
  uint32_t reserved[2];
};

void XGetVideoMode(XVideoMode* mode);
