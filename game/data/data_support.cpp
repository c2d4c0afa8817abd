/*
 * Joins the data-file code to the engine: allocation, locking, path lookup, logging and the fault
 * path. Both fault functions work out how to name the file, then meet in VQuitOnFault, which
 * records the fault, logs it and quits. A handler set through data_fault_control takes the place
 * of the quit, and the recorded count and texts can be read back there.
 */
#include "game/data/data_support.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam.h"

namespace {

// Guards the count and the two texts below. The handler is atomic instead, since it is read and
// set without this lock.
std::mutex g_fault_mutex;
int g_fault_count = 0;
std::string g_first_fault;
std::string g_last_fault;
std::atomic<void (*)()> g_quit_handler{nullptr};

}  // namespace

void* DataAlloc(size_t n) { return GameOperatorNew(n); }
void DataFree(void* block) { GameOperatorDelete(block); }

void LockEngineForFile() { Engine::Lock(); }
void UnlockEngineForFile() { Engine::Unlock(); }

std::vector<const char*> FileSearchRoots() { return GetSearchRootList().roots; }

std::FILE* OpenRuntimeFile(const char* path, const char* mode) {
  // A "game:" path that would leave the game folder translates to nothing and opens nothing.
  const std::string host = XamTranslateTitlePath(path);
  // The empty check keeps fopen from being called with an empty path; callers see null, as for a
  // file that fails to open.
  return host.empty() ? nullptr : std::fopen(host.c_str(), mode);
}

void DataLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VDbgPrint(format, args);
  va_end(args);
}

std::string GameFolderPath(const char* name) {
  std::string path = name;
  // A name with a colon already has a device and is used as it stands; others are put under the
  // first search root.
  if (path.find(':') == std::string::npos) {
    const std::vector<const char*> roots = FileSearchRoots();
    if (roots.empty()) return path;
    std::string root = roots.front();
    // A separator is added when the root lacks one, so that root and name do not run together.
    if (!root.empty() && root.back() != '\\' && root.back() != '/') root += guest_data::kSearchRootSeparator;
    path = root + path;
  }
  const std::string host = XamTranslateTitlePath(path.c_str());
  return host.empty() ? std::string(name) : host;
}

namespace {

void VQuitOnFault(const std::string& file, const std::string& shown, const char* format, va_list args) {
  char fault[512];
  // A longer message is cut to 511 characters.
  std::vsnprintf(fault, sizeof fault, format, args);
  {
    // The lock ends with this block, before the handler runs: a handler that calls FaultCount or
    // FirstFault would otherwise wait on a mutex its own thread holds.
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_last_fault = file + ": " + fault;
    if (g_fault_count++ == 0) g_first_fault = g_last_fault;
  }
  DbgPrintError("data file %s: %s", shown.c_str(), fault);
  if (void (*handler)() = g_quit_handler.load()) {
    handler();
    return;
  }
  // The title ends as any quit does, but the host reports the failure.
  quor::kernel::ReportTitleFault();
  Engine::Quit();
}

// The archive a file of the archives lies in, once the index and names are read.
std::string ArchiveHolding(const char* file) {
  const ArchiveManager* archives = GetArchiveManager();
  if (archives == nullptr) return {};
  // An unknown name passes through as -1: FindFile gives -1, GetFileArchive turns that into -1,
  // and the result is empty.
  const int archive = archives->GetFileArchive(archives->FindFile(file));
  return archive < 0 ? std::string() : GameFolderPath(archives->ArchiveFileName(archive).c_str());
}

}  // namespace

void QuitOnDataFault(const char* file, const char* format, ...) {
  std::string shown = std::string("\"") + file + "\"";
  if (const std::string archive = ArchiveHolding(file); !archive.empty()) shown += " in " + archive;
  va_list args;
  va_start(args, format);
  // The recorded text has the bare file name, while the log line gets the quoted form with its
  // archive.
  VQuitOnFault(file, shown, format, args);
  va_end(args);
}

void QuitOnGameFolderFault(const char* name, const char* format, ...) {
  const std::string path = GameFolderPath(name);
  va_list args;
  va_start(args, format);
  VQuitOnFault(path, "\"" + path + "\"", format, args);
  va_end(args);
}

namespace data_fault_control {

void SetQuitHandler(void (*handler)()) { g_quit_handler = handler; }
int FaultCount() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  return g_fault_count;
}
std::string FirstFault() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  return g_first_fault;
}
std::string LastFault() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  return g_last_fault;
}
// The next fault counts as the first again; the quit handler stays as it is.
void ResetFaults() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  g_fault_count = 0;
  g_first_fault.clear();
  g_last_fault.clear();
}

}  // namespace data_fault_control
