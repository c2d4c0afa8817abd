#pragma once
// What the renderer takes from the console kernel: the video mode and the debug log.

#include "game/render/renderer_config.h"

RendererVideoMode ReadVideoMode();
void RendererLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
