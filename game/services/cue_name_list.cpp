/*
 * Reads a counted list of length-prefixed names from a memory stream into terminated strings that
 * the caller owns and gives back through FreeCueNameList. Until the last name is read the list
 * belongs to a guard object, so each early exit frees what was built so far.
 */
#include "game/services/cue_name_list.h"

#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"

namespace {

// Frees what was read so far when the reading ends early, also by a data fault's unwinding.
struct PartialList {
  CueNameList list;
  ~PartialList() { FreeCueNameList(list); }
  CueNameList Release() {
    CueNameList done = list;
    // The guard is emptied before its destructor runs, which would otherwise free the names just
    // returned.
    list = {};
    return done;
  }
};

}  // namespace

CueNameList ReadCueNameList(MemoryStream& stream) {
  PartialList partial;
  CueNameList& list = partial.list;
  const char* file = stream.source_name();
  const int64_t remaining = int64_t{stream.size()} - stream.Tell();
  if (remaining < 4) {
    QuitOnDataFault(file, "the cue-name list is %lld bytes, too short for its count", static_cast<long long>(remaining));
    return {};
  }
  // With 10 bytes left, the count takes 4 and leaves 6, so a count of 6 passes the check below and
  // 7 is refused before any allocation.
  const uint32_t count = ReadU32(stream);
  // Every name takes at least its length byte.
  if (count > static_cast<uint64_t>(remaining - 4)) {
    QuitOnDataFault(file, "the cue-name list counts %u names, more than its %lld bytes hold", count,
                    static_cast<long long>(remaining - 4));
    return {};
  }
  // A count of 0 still allocates one slot, because a null array is taken for a failed allocation.
  list.names = static_cast<char**>(DataAlloc(sizeof(char*) * (count == 0 ? 1 : count)));
  if (list.names == nullptr) {
    QuitOnDataFault(file, "out of memory for %u cue names", count);
    return {};
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* length_byte = stream.ReadInPlace(1);
    // The length is a signed byte: 0x7F gives the longest name, 127 bytes, while 0x80 reads as
    // -128 and is refused.
    const int length = length_byte != nullptr ? static_cast<int8_t>(*length_byte) : -1;
    const uint8_t* text = length >= 0 ? stream.ReadInPlace(length) : nullptr;
    char* name = text != nullptr ? static_cast<char*>(DataAlloc(static_cast<size_t>(length) + 1)) : nullptr;
    if (name == nullptr) {
      // The tests follow the order of the reads above, so the message names the first step that
      // failed.
      if (length_byte == nullptr) QuitOnDataFault(file, "cue name %u is cut off before its length", i);
      else if (length < 0) QuitOnDataFault(file, "cue name %u has the negative length %d", i, length);
      else if (text == nullptr) QuitOnDataFault(file, "cue name %u of %d bytes runs past the end", i, length);
      else QuitOnDataFault(file, "out of memory for cue name %u", i);
      return {};
    }
    std::memcpy(name, text, static_cast<size_t>(length));
    name[length] = '\0';
    list.names[i] = name;
    // Raised once the slot is filled, so the guard does not free a pointer that was never set.
    list.count = static_cast<int32_t>(i + 1);
  }
  return partial.Release();
}

// The reset at the end makes a second call on the same list do nothing.
void FreeCueNameList(CueNameList& list) {
  if (list.names == nullptr) return;
  for (int32_t i = 0; i < list.count; ++i) DataFree(list.names[i]);
  DataFree(list.names);
  list = {};
}
