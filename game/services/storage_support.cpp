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
    TheSeams().pending_display_value = value;
    return;
  }
  if (Renderer* renderer = CurrentRenderer()) renderer->config.gammaParams[0] = value;
}

void ApplyPendingDisplayValue() {
  std::optional<float> value;
  {
    std::lock_guard lock(TheSeams().mutex);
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
  return expander ? expander(text) : std::string(text);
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
