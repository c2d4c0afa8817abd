/*
 * Holds the painter and the shown flag as independent atomics, so different threads can read or
 * replace either without a lock.
 */
#include "platform/quor/ui/title_image.h"

#include <atomic>

namespace quor::ui {
namespace {

std::atomic<TitlePainter*> g_painter{nullptr};
std::atomic<bool> g_shown{false};

}  // namespace

void SetTitlePainter(TitlePainter* painter) { g_painter.store(painter); }
TitlePainter* GetTitlePainter() { return g_painter.load(); }

bool TitleImageShown() { return g_shown.load(); }
void SetTitleImageShown(bool shown) { g_shown.store(shown); }

}  // namespace quor::ui
