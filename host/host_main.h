#pragma once
// The host program's entries.

#include "platform/quor/cli_arg_list.h"

namespace host {

// The entry the program uses: the process's command line from quor.
int HostMain();
// The same for a start with an argument vector.
int RunFromArgv(int argc, const char* const* argv);
// The application's whole life; the result is the exit code.
int RunTitleApp(const quor::CLIArgList& args);

}  // namespace host
