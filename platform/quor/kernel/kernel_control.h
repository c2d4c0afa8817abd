#pragma once
// Test and runtime control of the kernel stand-in: the clock and the title's command line.

#include <cstdint>
#include <string>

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

}  // namespace quor::kernel
