#pragma once
// What every tool answers on its command line: its usage on "--help" (or "-h"), and a refusal of an
// option it does not know, so that no option is ever taken for a folder to write.

#include <cstdio>
#include <string_view>

namespace tools {

inline bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
  return false;
}

// The usage on standard output, for "--help": the tool then ends with 0.
inline int ShowUsage(const char* usage) {
  std::fputs(usage, stdout);
  return 0;
}

// A command line the tool cannot take: what is wrong, then the usage, on standard error; code 2.
inline int RefuseCommandLine(const char* tool, std::string_view what, const char* usage) {
  if (!what.empty()) std::fprintf(stderr, "%s: %.*s\n", tool, static_cast<int>(what.size()), what.data());
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace tools
