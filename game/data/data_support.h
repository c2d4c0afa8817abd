#pragma once
// What the data-file code needs of the framework: the game's allocation, the engine lock, the file
// search roots and the quit path for malformed files.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

void* DataAlloc(size_t n);  // GameOperatorNew: null on failure
void DataFree(void* block);

// The engine lock around each file operation; without an engine (tools, tests) there is nothing to
// serialise against.
void LockEngineForFile();
void UnlockEngineForFile();

// The file search roots, in order.
std::vector<const char*> FileSearchRoots();
// The runtime library's fopen: the device "game:" is the game data folder.
std::FILE* OpenRuntimeFile(const char* path, const char* mode);
// Where a file of the first search root (or a "game:" path) lies on this machine, for the player's
// messages; the name as it stands when it lies nowhere.
std::string GameFolderPath(const char* name);

// A log line about the game's files that ends nothing.
void DataLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A malformed or unreadable file of the archives: writes an error line naming the file (and the
// archive that holds it) and the fault, then ends the title through Engine::Quit, marked as a fault
// so that the host exits with code 1. Should the quit return (a test's quit path), the caller
// carries on with a safe empty result.
void QuitOnDataFault(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for a file of the game folder itself (the index, the names file, an archive), named by
// its path there.
void QuitOnGameFolderFault(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
