#pragma once
// The level runner's input: which commands the player holds from which step on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// From its step on (steps count from 1), the commands the player holds; `line` is the input file's line.
struct HeldCommands {
  int64_t step = 1;
  std::vector<uint32_t> commands;
  int line = 0;
};

// A decimal number from low to high (digits only).
bool ParseNumber(std::string_view word, int64_t low, int64_t high, int64_t* value);

// The commands' names the input may use in place of their numbers (what the action tables make of them).
struct CommandName {
  const char* name;
  uint32_t command;
};
const std::vector<CommandName>& CommandNames();

// Lines "STEP COMMAND..." (numbers 0 to 31 or names, "-" for none); blank lines and "#" comments are
// skipped. Steps rise from line to line. On a malformed line: nothing, and `error` names the line.
std::optional<std::vector<HeldCommands>> ParseInput(const std::string& text, std::string* error);
