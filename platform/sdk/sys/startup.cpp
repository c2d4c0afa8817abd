/*
 * Starts the title and cleans up after it. Registration fills two lists under one mutex:
 * initialisers, added by the constructors of SdkInitialiserEntry objects, and clean-ups, added
 * through Sys_AtExit. SdkStartUp runs the initialisers, splits the command line, calls the game's
 * main and drains the clean-up list on the way out. The initialiser list is kept for the next
 * start, while the clean-up list ends empty.
 */
#include "platform/sdk/sys/startup.h"

#include <mutex>

#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"

namespace {

// Function-local statics, here and for both lists, are built on first use, so a global in another
// source file can register before this file's own globals would exist.
std::mutex& StartMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<SdkInitialiser>& Initialisers() {
  static std::vector<SdkInitialiser> list;
  return list;
}
std::vector<void (*)()>& AtExitList() {
  static std::vector<void (*)()> list;
  return list;
}

// Takes one entry at a time and calls it with the mutex released, so a clean-up may itself call
// Sys_AtExit; what it adds runs next.
void RunAtExit() {
  for (;;) {
    void (*clean_up)() = nullptr;
    {
      std::lock_guard lock(StartMutex());
      if (AtExitList().empty()) return;
      clean_up = AtExitList().back();
      AtExitList().pop_back();
    }
    clean_up();
  }
}

// Runs the at-exit list however the title's main is left (returning or unwinding).
struct AtExitScope {
  AtExitScope() = default;
  AtExitScope(const AtExitScope&) = delete;
  AtExitScope& operator=(const AtExitScope&) = delete;
  ~AtExitScope() { RunAtExit(); }
};

}  // namespace

SdkInitialiserEntry::SdkInitialiserEntry(SdkInitialiser initialiser) {
  std::lock_guard lock(StartMutex());
  Initialisers().push_back(initialiser);
}

void Sys_AtExit(void (*clean_up)()) {
  if (clean_up == nullptr) return;
  std::lock_guard lock(StartMutex());
  AtExitList().push_back(clean_up);
}

std::vector<std::string> SdkSplitCommandLine(const char* command_line) {
  std::vector<std::string> arguments;
  if (command_line == nullptr) return arguments;
  const char* p = command_line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    std::string argument;
    bool quoted = false;
    // Quotes toggle grouping and are dropped, even inside a word: a"b c"d gives the one argument
    // ab cd, and "" gives an empty one. An unclosed quote runs to the end.
    for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') quoted = !quoted;
      else argument.push_back(*p);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

int SdkStartUp(int (*game_main)(int argc, char** argv)) {
  if (game_main == nullptr) return 1;
  // Run from a copy, since an initialiser that registers something would otherwise deadlock on the
  // mutex.
  std::vector<SdkInitialiser> initialisers;
  {
    std::lock_guard lock(StartMutex());
    initialisers = Initialisers();
  }
  // Declared before the argument strings, so it is destroyed after them: clean-ups must not use
  // pointers kept from argv.
  AtExitScope at_exit;
  for (SdkInitialiser initialiser : initialisers) initialiser();

  std::vector<std::string> arguments = SdkSplitCommandLine(XamGetTitleCommandLine());
  if (arguments.size() > kSdkMaxArguments) {
    quor::log::Write("kernel", quor::log::kWarning, "The title's command line has {} arguments; {} are kept.",
                     arguments.size(), kSdkMaxArguments);
    arguments.resize(kSdkMaxArguments);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  return game_main(argc, argv.data());
}
