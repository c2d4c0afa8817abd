// A statistics result as the online service leaves it in the game's buffer. The input's pointer
// fields are read as offsets into the buffer (so that the fuzzer can reach deep layouts); the check
// must refuse every layout that leaves the buffer, and an accepted one is read through whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/services/stats_results_check.h"

namespace {

template <typename T>
T* Relocate(T* field_value, uint8_t* base, size_t size) {
  const auto offset = reinterpret_cast<uintptr_t>(field_value) & 0xFFFF;
  return offset < size ? reinterpret_cast<T*>(base + offset) : field_value;
}

// Turns offsets into pointers where the fields lie inside the buffer; the rest stays as it came.
void RelocateAll(uint8_t* base, size_t size) {
  auto* results = reinterpret_cast<SysStatsReadResults*>(base);
  results->views = Relocate(results->views, base, size);
  const auto in = [&](const void* p, size_t bytes) {
    const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
    return a >= b && a % 8 == 0 && a - b <= size && bytes <= size - (a - b);
  };
  for (uint32_t v = 0; v < results->view_count && v < 64; ++v) {
    SysStatsView* view = results->views + v;
    if (!in(view, sizeof *view)) break;
    view->rows = Relocate(view->rows, base, size);
    for (uint32_t r = 0; r < view->row_count && r < 256; ++r) {
      SysStatsRow* row = view->rows + r;
      if (!in(row, sizeof *row)) break;
      row->columns = Relocate(row->columns, base, size);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(SysStatsReadResults) || size > 60000) return 0;
  std::vector<uint64_t> storage((size + 7) / 8);
  auto* base = reinterpret_cast<uint8_t*>(storage.data());
  std::memcpy(base, data, size);
  RelocateAll(base, size);
  if (!CheckStatsResults(base, static_cast<uint32_t>(size))) return 0;
  const auto* results = reinterpret_cast<const SysStatsReadResults*>(base);
  uint64_t sum = 0;
  for (uint32_t v = 0; v < results->view_count; ++v) {
    const SysStatsView& view = results->views[v];
    for (uint32_t r = 0; r < view.row_count; ++r) {
      const SysStatsRow& row = view.rows[r];
      sum += row.xuid + row.rank + std::strlen(row.gamer_name);
      for (uint32_t c = 0; c < row.column_count; ++c) sum += static_cast<uint64_t>(row.columns[c].value.i64);
    }
  }
  return sum == 1 ? 1 : 0;
}
