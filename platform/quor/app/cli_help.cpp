/*
 * Builds the help text from the registry's declarations and the action table, and tells whether
 * the command line asks for it. FormatCliHelp first collects the rows of both sections, because
 * the column width is known only once the longest left part of either has been seen; AppendRows
 * then pads each row to that width.
 */
#include "platform/quor/app/cli_help.h"

#include <algorithm>
#include <vector>

namespace quor::app {
namespace {

const char* ValueHint(SettingKind kind) {
  switch (kind) {
    case SettingKind::kBool: return "true|false";
    case SettingKind::kInt: return "NUMBER";
    case SettingKind::kPath: return "PATH";
    case SettingKind::kText: return "TEXT";
  }
  return "VALUE";
}

struct Row {
  std::string left;
  std::string right;
};

void AppendRows(std::string& out, const std::vector<Row>& rows, size_t width) {
  for (const Row& row : rows) {
    out += "  " + row.left;
    // `width` must be at least the longest left part, or this unsigned subtraction wraps. With a
    // width of 26, "--help, -h" (10 characters) is followed by 18 spaces.
    out.append(width - row.left.size() + 2, ' ');
    out += row.right + "\n";
  }
}

}  // namespace

bool AsksForHelp(const CLIArgList& args) {
  for (const CLIArgList::Option& option : args.options())
    if (option.name == "help") return true;
  // The parser takes only words starting with "--" as options, so `-h` lands among the actions.
  const auto& actions = args.actions();
  return std::find(actions.begin(), actions.end(), "-h") != actions.end();
}

std::string FormatCliHelp(std::string_view program, const SettingsRegistry& registry,
                          std::span<const CliAction> actions) {
  std::vector<Row> options;
  for (const std::string& key : registry.DeclaredKeys()) {
    const auto declaration = registry.GetDeclaration(key);
    // A value present in the application layer wins even when it is empty, and then prints as "(no
    // default)".
    const std::string value =
        registry.GetLayerText(SettingsRegistry::kLayerApplication, key)
            .value_or(registry.GetLayerText(SettingsRegistry::kLayerBuiltIn, key).value_or(""));
    std::string text = declaration->description.empty() ? std::string() : declaration->description + " ";
    text += value.empty() ? "(no default)" : "(default: " + value + ")";
    options.push_back({"--" + key + "=" + ValueHint(declaration->kind), std::move(text)});
  }
  options.push_back({"--help, -h", "Show this help and exit"});
  std::vector<Row> action_rows;
  for (const CliAction& action : actions) action_rows.push_back({std::string(action.name), std::string(action.description)});

  size_t width = 0;
  for (const auto* rows : {&options, &action_rows})
    for (const Row& row : *rows) width = std::max(width, row.left.size());

  std::string out = "Usage: " + std::string(program) + " [--option=value ...] [action ...]\n";
  out += "\nOptions (also read from the configuration file):\n";
  AppendRows(out, options, width);
  if (!action_rows.empty()) {
    out += "\nActions:\n";
    AppendRows(out, action_rows, width);
  }
  return out;
}

}  // namespace quor::app
