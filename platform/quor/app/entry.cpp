/*
 * Rebuilds the process's argument list from /proc for the parser, and reports a failure that ends
 * the entry. If /proc cannot be read, the parsed list is empty.
 */
#include "platform/quor/app/entry.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/quor/log.h"

namespace quor::app::detail {

CLIArgList GetWindowsCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < bytes.size()) {
    // Each argument ends with a NUL, so an empty one keeps its place: the bytes a, NUL, NUL, b,
    // NUL give "a", "" and "b".
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return CLIArgList::Parse(args);
}

int ReportEntryFailure(std::string_view message) {
  const log::LogCategory& core = log::Category("core");
  // The log writes to standard error; when it is silenced the message still reaches it.
  if (core.IsEnabled(log::kError)) {
    log::Write(core, log::kError, "The program failed: {}", message);
  } else {
    // The view need not end with a NUL, so its length is passed along.
    std::fprintf(stderr, "The program failed: %.*s\n", static_cast<int>(message.size()), message.data());
  }
  return 1;
}

}  // namespace quor::app::detail
