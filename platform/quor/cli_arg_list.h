#pragma once
// The parsed command line: `--name value` / `--name=value` options and bare-word actions.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class CLIArgList {
 public:
  struct Option {
    std::string name;   // without the leading "--"
    std::string value;  // "true" for a bare flag
    bool has_value = true;  // false for a bare flag
  };

  // argv[0] is the program and is kept apart; the rest is options and actions in order.
  static CLIArgList Parse(int argc, const char* const* argv);
  static CLIArgList Parse(const std::vector<std::string>& args);

  const std::string& program() const { return program_; }
  const std::vector<Option>& options() const { return options_; }
  const std::vector<std::string>& actions() const { return actions_; }
  // The last value given for the option, if any.
  std::optional<std::string> Find(std::string_view name) const;
  // Everything after argv[0], as it was given.
  const std::vector<std::string>& raw() const { return raw_; }

 private:
  std::string program_;
  std::vector<Option> options_;
  std::vector<std::string> actions_;
  std::vector<std::string> raw_;
};

}  // namespace quor
