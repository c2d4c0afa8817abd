#include "tests/support/world_files.h"

namespace world_files {

namespace {

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutName(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
uint32_t Count(int64_t count, size_t size) { return count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(size); }

}  // namespace

Bytes EffectPoolBytes(const std::vector<EffectSlot>& slots, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, slots.size()));
  for (const EffectSlot& s : slots) {
    Append(out, particle_files::SystemRecordBytes(s.system));
    for (uint32_t v : {s.duration_ms, s.radius, s.period_ms}) PutWord(out, v);
  }
  return out;
}

Bytes FlashPoolBytes(const std::vector<FlashSlot>& slots, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, slots.size()));
  for (const FlashSlot& s : slots) {
    Append(out, region_files::LightRecordBytes(s.light));
    for (uint32_t v : {s.attack_ms, s.hold_ms, s.release_ms}) PutWord(out, v);
  }
  return out;
}

Bytes CommandListBytes(const std::vector<Command>& commands, int64_t count) {
  Bytes out;
  PutWord(out, Count(count, commands.size()));
  for (const Command& c : commands) {
    PutWord(out, c.type);
    PutWord(out, static_cast<uint32_t>(c.start_ms));
    for (const Operand& o : c.operands) {
      if (o.text) {
        PutName(out, o.string);
      } else {
        PutWord(out, o.word);
      }
    }
  }
  return out;
}

}  // namespace world_files
