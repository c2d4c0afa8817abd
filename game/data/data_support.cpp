#include "game/data/data_support.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"

namespace {

std::mutex g_fault_mutex;
int g_fault_count = 0;
std::string g_last_fault;
std::atomic<void (*)()> g_quit_handler{nullptr};

}  // namespace

void* DataAlloc(size_t n) { return std::malloc(n); }
void DataFree(void* block) { std::free(block); }

void LockEngineForFile() {}
void UnlockEngineForFile() {}

std::vector<const char*> g_roots;
std::vector<const char*> FileSearchRoots() { return g_roots; }
void AddFileSearchRootTemporary(const char* root) { g_roots.push_back(root); }

void QuitOnDataFault(const char* file, const char* format, ...) {
  char fault[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault, sizeof fault, format, args);
  va_end(args);
  {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    ++g_fault_count;
    g_last_fault = std::string(file) + ": " + fault;
  }
  std::fprintf(stderr, "data file \"%s\": %s\n", file, fault);
  if (void (*handler)() = g_quit_handler.load()) {
    handler();
    return;
  }
  std::abort();
}

namespace data_fault_control {

void SetQuitHandler(void (*handler)()) { g_quit_handler = handler; }
int FaultCount() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  return g_fault_count;
}
std::string LastFault() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  return g_last_fault;
}
void ResetFaults() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  g_fault_count = 0;
  g_last_fault.clear();
}

}  // namespace data_fault_control
