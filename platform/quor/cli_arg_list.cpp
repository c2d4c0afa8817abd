/*
 * Sorts the words after the program name into options and actions in one pass, keeping the order
 * within each list. An option without "=" may take the following word as its value, so a bare flag
 * placed before an action swallows it: `--verbose run` gives verbose the value "run".
 */
#include "platform/quor/cli_arg_list.h"

namespace quor {

CLIArgList CLIArgList::Parse(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return Parse(args);
}

CLIArgList CLIArgList::Parse(const std::vector<std::string>& args) {
  CLIArgList list;
  if (args.empty()) return list;
  list.program_ = args[0];
  list.raw_.assign(args.begin() + 1, args.end());
  bool options_ended = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    // Single-dash words count as actions, and after the first "--" so does everything else.
    if (options_ended || arg.size() <= 2 || arg.compare(0, 2, "--") != 0) {
      list.actions_.push_back(arg);
      continue;
    }
    std::string body = arg.substr(2);
    const size_t eq = body.find('=');
    // Only the first "=" splits: `--a=b=c` gives "a" the value "b=c".
    if (eq != std::string::npos) {
      list.options_.push_back({body.substr(0, eq), body.substr(eq + 1)});
    } else if (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0) {
      list.options_.push_back({body, args[i + 1]});
      ++i;
    } else {
      list.options_.push_back({body, "true", false});
    }
  }
  return list;
}

std::optional<std::string> CLIArgList::Find(std::string_view name) const {
  std::optional<std::string> found;
  for (const Option& option : options_)
    if (option.name == name) found = option.value;
  return found;
}

}  // namespace quor
