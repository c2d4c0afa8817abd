#include "platform/quor/ui/title_image.h"

#include <atomic>
#include <mutex>

namespace quor::ui {
namespace {

std::mutex g_mutex;
TitleImage g_image;
std::atomic<bool> g_shown{false};

}  // namespace

void ShowTitleImage(const std::vector<uint8_t>& rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return;
  std::lock_guard lock(g_mutex);
  g_image.rgba = rgba;
  g_image.width = width;
  g_image.height = height;
  ++g_image.serial;
}

bool TitleImageShown() { return g_shown.load(); }
void SetTitleImageShown(bool shown) { g_shown.store(shown); }

bool TakeTitleImage(uint64_t seen, TitleImage* out) {
  std::lock_guard lock(g_mutex);
  if (g_image.serial <= seen) return false;
  out->rgba = g_image.rgba;
  out->width = g_image.width;
  out->height = g_image.height;
  out->serial = g_image.serial;
  return true;
}

}  // namespace quor::ui
