#pragma once
// The text `--help` prints: the program's options (every declared setting with its default) and
// its actions.

#include <span>
#include <string>
#include <string_view>

#include "platform/quor/app/app.h"
#include "platform/quor/cli_arg_list.h"
#include "platform/quor/settings_registry.h"

namespace quor::app {

// True when the command line asks for the help (`--help` or `-h`).
bool AsksForHelp(const CLIArgList& args);

// A setting's default is its application value when the application set one, else the built-in.
std::string FormatCliHelp(std::string_view program, const SettingsRegistry& registry,
                          std::span<const CliAction> actions);

}  // namespace quor::app
