#pragma once
// The cue-name list: a u32 count, then per name a signed length byte (0 to 127) and that many bytes of the
// cue name. Sound number n is the n-th name.

#include <cstdint>

class MemoryStream;

struct CueNameList {
  int32_t count = 0;
  char** names = nullptr;  // count NUL-terminated copies, each from the game's allocation
};

// Reads the list from the stream's position. A count beyond the file, a negative length or a name running
// past the end is a data fault naming the stream's file; the result is then empty.
CueNameList ReadCueNameList(MemoryStream& stream);
void FreeCueNameList(CueNameList& list);
