#pragma once
// Test and runtime control of the kernel stand-in: the clock, the title's command line and the video mode.

#include <cstdint>
#include <string>

#include "platform/quor/kernel/video_mode.h"

namespace quor::kernel {

// Tests run on a virtual clock that only moves when they advance it; the program runs in real time.
void UseVirtualClock(uint32_t start_ms = 0);
void AdvanceVirtualClock(uint32_t ms);
void UseRealClock();
bool IsVirtualClock();

// The command line the title starts with (image name first, as the console passes it).
void SetTitleCommandLine(std::string command_line);

// The game data folder that "game:" paths name.
void SetGameDataRoot(std::string folder);

// The mode XGetVideoMode reports; the program's 1280 x 720 progressive widescreen HD mode until set.
void SetVideoMode(const XVideoMode& mode);
void ResetVideoMode();

}  // namespace quor::kernel
