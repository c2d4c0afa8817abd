// The game's own front-end elements in screen files: level buttons, the level list, the locked-level
// hint, loading tips, the leaderboard list with its rows, the rival card and the progress lists, read
// through the game's factory with every general element class, then stepped and drawn. No front-end
// state, engine or online service is made here: the elements see a game without them (no level catalogue,
// no storage, no one signed in), as they do before the front end starts.
#include <cstddef>
#include <cstdint>

#include "fuzz/screen_fuzz_stubs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  screen_fuzz::ReadAndStepScreenFile(data, size);
  return 0;
}
