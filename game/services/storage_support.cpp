/*
 * Keeps two installable callbacks and one waiting display value in a single object guarded by a
 * mutex. Callbacks are copied out under the mutex and called after it is released, so a slow
 * callback holds nobody up and may itself install another. With an engine present, a display value
 * set off the main thread is parked here until ApplyPendingDisplayValue takes it; otherwise it
 * goes straight to the renderer, or nowhere if there is none.
 */
#include "game/services/storage_support.h"

#include <mutex>
#include <optional>
#include <utility>

#include "game/framework/engine.h"
#include "game/render/renderer.h"

namespace {

struct Seams {
  std::mutex mutex;
  TextTokenExpander expander;
  RowPublisher publisher;
  std::optional<float> pending_display_value;
};

Seams& TheSeams() {
  // Built on first use, so code that runs during static initialisation can already install a
  // callback.
  static Seams seams;
  return seams;
}

Renderer* CurrentRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

}  // namespace

float GetRendererDisplayValue() {
  Renderer* renderer = CurrentRenderer();
  return renderer != nullptr ? renderer->config.gammaParams[0] : 0.0f;
}

void SetRendererDisplayValue(float value) {
  Engine* engine = GetEngineOrNull();
  if (engine != nullptr && Sys_GetCurrentThreadId() != engine->main_thread_id()) {
    std::lock_guard lock(TheSeams().mutex);
    // A newer value replaces one still waiting: 0.4 then 0.6 applies only 0.6.
    TheSeams().pending_display_value = value;
    return;
  }
  if (Renderer* renderer = CurrentRenderer()) renderer->config.gammaParams[0] = value;
}

void ApplyPendingDisplayValue() {
  std::optional<float> value;
  {
    std::lock_guard lock(TheSeams().mutex);
    // Taken and cleared in one step. The lock must end before SetRendererDisplayValue, which may
    // take the same non-recursive mutex.
    value = std::exchange(TheSeams().pending_display_value, std::nullopt);
  }
  if (value) SetRendererDisplayValue(*value);
}

void SetTextTokenExpander(TextTokenExpander expander) {
  std::lock_guard lock(TheSeams().mutex);
  TheSeams().expander = std::move(expander);
}

std::string ExpandStorageText(const char* text) {
  TextTokenExpander expander;
  {
    std::lock_guard lock(TheSeams().mutex);
    expander = TheSeams().expander;
  }
  if (text == nullptr) return {};
  // A UTF-16 text (it begins FF FE) holds 0 bytes as low bytes and ends at two 0 bytes on a
  // character boundary: it is kept whole, and ends in two 0 bytes for the reader of its characters.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  // The second byte is read only after a first byte of FF, so an empty text is not read past its
  // end.
  const bool wide = bytes[0] == 0xFF && bytes[1] == 0xFE;
  // Counting starts behind the two mark bytes: FF FE 41 00 00 00 gives a length of 4.
  size_t length = 2;
  if (wide)
    while (bytes[length] != 0 || bytes[length + 1] != 0) length += 2;
  std::string expanded = expander ? expander(text) : wide ? std::string(text, length) : std::string(text);
  if (expanded.size() >= 2 && static_cast<uint8_t>(expanded[0]) == 0xFF && static_cast<uint8_t>(expanded[1]) == 0xFE)
    expanded.append(2, '\0');
  return expanded;
}

void SetRowPublisher(RowPublisher publisher) {
  std::lock_guard lock(TheSeams().mutex);
  TheSeams().publisher = std::move(publisher);
}

void PublishProgressRow(ProgressData& record, int row) {
  RowPublisher publisher;
  {
    std::lock_guard lock(TheSeams().mutex);
    publisher = TheSeams().publisher;
  }
  if (publisher) publisher(record, row);
}
