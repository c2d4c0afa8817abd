/*
 * Turns the text of an input script into records of a step and the commands held from it, refusing
 * the whole text at the first bad line. Each line loses its comment, is split at white space, and
 * gives its step and then its commands, numbers and names mixed as the writer likes. The number
 * parser and the name table are shared with the command line tool, which reads its options with
 * the one and lists the other in its help.
 */
#include "tools/run_level_input.h"

#include <sstream>

#include "game/data/input_binding.h"

bool ParseNumber(std::string_view word, int64_t low, int64_t high, int64_t* value) {
  // Eighteen digits at most reach 999999999999999999, which fits in an int64_t, so the sum below
  // cannot overflow before the range check.
  if (word.empty() || word.size() > 18) return false;
  int64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

const std::vector<CommandName>& CommandNames() {
  static const std::vector<CommandName> names = {
      {"up", 0},      {"right", 1}, {"down", 2},   {"left", 3},  {"enter", 4},   {"use", 5},
      {"leap", 6},    {"ledge", 7}, {"drop", 8},   {"climb", 9}, {"low", 10},    {"shift", 11},
      {"hold", 12},   {"block", 13}, {"strike", 14}, {"engage", 15},
  };
  return names;
}

std::optional<std::vector<HeldCommands>> ParseInput(const std::string& text, std::string* error) {
  std::vector<HeldCommands> out;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Captures the line counter by reference, so the message names the line being read when the
  // refusal happens.
  auto refuse = [&](const std::string& why) {
    *error = "input line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    HeldCommands held;
    held.line = number;
    if (!ParseNumber(word, 1, INT32_MAX, &held.step)) return refuse("\"" + word + "\" is not a step (1 or more)");
    // Comparing with the last record alone is enough, since those before it already rise; a
    // repeated step is refused too.
    if (!out.empty() && held.step <= out.back().step)
      return refuse("step " + word + " does not come after step " + std::to_string(out.back().step));
    bool none = false, any = false;
    while (words >> word) {
      any = true;
      if (word == "-") {
        none = true;
        continue;
      }
      // Stays -1 unless the word is a number in range or a known name, so "32" fails both and is
      // refused.
      int64_t command = -1;
      if (!ParseNumber(word, 0, kBindingCommandCount - 1, &command)) {
        for (const CommandName& n : CommandNames())
          if (word == n.name) command = n.command;
      }
      if (command < 0) return refuse("\"" + word + "\" is no command (0 to 31 or a name --help lists)");
      held.commands.push_back(static_cast<uint32_t>(command));
    }
    if (!any) return refuse("no command after the step (\"-\" for none)");
    if (none && !held.commands.empty()) return refuse("\"-\" stands alone");
    out.push_back(std::move(held));
  }
  return out;
}
