/*
 * Checks a statistics result from the top down, views, then rows, then columns, and proves each
 * array's range before reading through its pointer.
 */
#include "game/services/stats_results_check.h"

#include <cstring>

namespace {

// The array of `count` T at `pointer` lies inside [begin, end) and is aligned.
template <typename T>
bool Inside(const void* pointer, uint64_t count, const uint8_t* begin, const uint8_t* end) {
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  const auto first = reinterpret_cast<uintptr_t>(begin);
  const auto last = reinterpret_cast<uintptr_t>(end);
  // Nothing is read through the pointer of an empty array, so it passes with whatever pointer it
  // has.
  if (count == 0) return true;
  if (address < first || address > last || address % alignof(T) != 0) return false;
  // Dividing the bytes left, instead of multiplying the count, cannot overflow: with 100 bytes
  // left and a 24-byte T, 4 elements pass and 5 fail.
  return count <= (last - address) / sizeof(T);
}

}  // namespace

bool CheckStatsResults(const uint8_t* buffer, uint32_t size) {
  if (buffer == nullptr || size < sizeof(SysStatsReadResults)) return false;
  const uint8_t* end = buffer + size;
  SysStatsReadResults results;
  std::memcpy(&results, buffer, sizeof(results));
  if (!Inside<SysStatsView>(results.views, results.view_count, buffer, end)) return false;
  for (uint32_t v = 0; v < results.view_count; ++v) {
    const SysStatsView& view = results.views[v];
    if (!Inside<SysStatsRow>(view.rows, view.row_count, buffer, end)) return false;
    for (uint32_t r = 0; r < view.row_count; ++r) {
      const SysStatsRow& row = view.rows[r];
      if (memchr(row.gamer_name, 0, sizeof(row.gamer_name)) == nullptr) return false;
      if (!Inside<SysStatsColumn>(row.columns, row.column_count, buffer, end)) return false;
    }
  }
  return true;
}
