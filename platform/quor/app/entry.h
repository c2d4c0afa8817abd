#pragma once
// What a program entry needs of quor before the application exists.

#include <string_view>

#include "platform/quor/cli_arg_list.h"

namespace quor::app::detail {

// The process's own command line (on POSIX read from the process, argument by argument).
CLIArgList GetWindowsCommandLine();
// Reports a failure that ended the entry (standard error and the log); returns the exit code.
int ReportEntryFailure(std::string_view message);

}  // namespace quor::app::detail
