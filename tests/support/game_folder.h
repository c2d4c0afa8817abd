#pragma once
// Game folders for tests, reached as the game reaches them: through the search root "game:".

#include <string>

namespace test_support {

// Makes "game:" (registered as the first file search root when there is none) name `folder`.
void UseGameFolder(const std::string& folder);
// Writes a small game folder the engine starts on (nine archives, a text file in archive 0, the
// renderer's configuration and effects in archive 6) into a folder of this process, removed at exit,
// and uses it.
std::string UseMinimalGameFolder();
// Runs the sample game's builder (`program`, the tool's path) on `folder`, its output discarded;
// true when it ended with exit code 0.
bool MakeSampleGame(const std::string& program, const std::string& folder);

}  // namespace test_support
