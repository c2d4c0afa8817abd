/*
 * Turns the command list stream into plain records, stopping at the first fault and keeping the
 * records completed before it.
 */
#include "game/world/command_list_file.h"

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"

namespace {

// The operands of each type after the start time: a word (w) or a short string (s), in file order.
constexpr const char* kOperands[kCommandTypeCount] = {"ww",  "swww", "w",  "w", "wss", "wss", "",  "w",
                                                      "",    "w",    "ww", "wws", "wws", "ssw", "s"};
// A type and a start time.
constexpr int64_t kShortestCommand = 8;

}  // namespace

bool ReadCommandListFile(MemoryStream& s, std::vector<CommandRecord>* records) {
  records->clear();
  uint32_t count = 0;
  // The count is checked against the stream at 8 bytes per command, the size of one without
  // operands, before it is used to reserve memory.
  if (!record_reader::ReadWord(s, &count) || !record_reader::CheckCount(s, count, kShortestCommand, "commands"))
    return false;
  records->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CommandRecord r;
    uint32_t start = 0;
    if (!record_reader::ReadWord(s, &r.type) || !record_reader::ReadWord(s, &start)) return false;
    // The type indexes kOperands below, so it has to be in range first.
    if (r.type >= kCommandTypeCount) {
      QuitOnDataFault(s.source_name(), "command %u has type %u (the types are 0 to 14)", i, r.type);
      return false;
    }
    r.startMs = static_cast<int32_t>(start);
    int words = 0;
    int texts = 0;
    // Each letter fills the next free slot of its own kind: "swww" gives texts[0] and words[0] to
    // words[2]. A layout with more than three words or two strings would overrun CommandRecord.
    for (const char* op = kOperands[r.type]; *op != '\0'; ++op) {
      const bool ok = *op == 'w' ? record_reader::ReadWord(s, &r.words[words++])
                                 : record_reader::ReadName(s, &r.texts[texts++]);
      if (!ok) return false;
    }
    records->push_back(std::move(r));
  }
  return true;
}
