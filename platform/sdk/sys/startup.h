#pragma once
// The SDK's start-up entry of the title: runs the title's static initialisers, splits the title's
// command line into at most 16 arguments and calls the game's main.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t kSdkMaxArguments = 16;

int SdkStartUp(int (*game_main)(int argc, char** argv));

// A static initialiser of the title's global objects. Registered from a global of the title's own
// (at load); SdkStartUp runs them in registration order on every start of the title.
using SdkInitialiser = void (*)();
struct SdkInitialiserEntry {
  explicit SdkInitialiserEntry(SdkInitialiser initialiser);
};

// Registers a clean-up to run, last registered first, when the title's main returns or the title
// ends.
void Sys_AtExit(void (*clean_up)());

// The command line split as SdkStartUp does: blanks separate, double quotes group.
std::vector<std::string> SdkSplitCommandLine(const char* command_line);
