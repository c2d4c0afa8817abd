/*
 * Keeps the stack of front-end screens: the top one is ticked, drawn and searched, while those
 * below stay loaded and wait. Screens ask for changes through HandleCommand, which fills a short
 * queue that Update carries out before it ticks the top, so a command given during a tick does not
 * delete the screen that gave it. PushScreen, Pop and PopAll called directly act at once. A new
 * screen joins the stack only after its whole file has loaded.
 */
#include "game/states/frontend/screen_manager.h"

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_factory.h"

namespace {

// A type outside the vocabulary, or one whose class this manager does not make (a game type through a plain
// manager, or a class not in this build).
void ReportUncreatable(const MemoryStream& stream, const char* what, uint32_t type) {
  const char* class_name = ScreenTypeClassName(type);
  if (class_name == nullptr)
    QuitOnDataFault(stream.source_name(), "%s of unknown type %u", what, type);
  else
    QuitOnDataFault(stream.source_name(), "%s of type %u (%s), a class this manager does not make", what, type,
                    class_name);
}

}  // namespace

// By now a derived manager's part is gone, so the OnStackChange call inside PopAll reaches this
// class's empty version and not an override.
ScreenManager::~ScreenManager() { PopAll(); }

void ScreenManager::Update() {
  // Commands queued while these run (a pushed screen's Activate) are carried out in the same update.
  for (int i = 0; i < queued_count_; ++i) {
    // Finished slots are not freed until the loop ends, so the limit of four covers the commands
    // waiting at the start together with those added while they run.
    switch (queued_kinds_[i]) {
      case kQueuedPush:
        PushScreen(queued_first_[i], queued_second_[i]);
        break;
      case kQueuedPop:
        Pop();
        break;
      case kQueuedPopAll:
        PopAll();
        break;
      case kQueuedReplace:
        // Emptying first lets a replacement succeed on a full stack. If the push then fails, the
        // stack stays empty.
        PopAll();
        PushScreen(queued_first_[i], queued_second_[i]);
        break;
      default:
        break;
    }
  }
  // Cleared before the tick, so the commands the top screen gives in it have all four slots and
  // wait for the next update.
  queued_count_ = 0;
  if (!IsEmpty()) GetTopScreen()->Tick();
  ++frame_count_;
}

void ScreenManager::Draw(Renderer* renderer, float alpha) {
  if (IsEmpty()) return;
  if (GetTopScreen()->FindByName(guest_data::kScreenLoadingElementName) != nullptr) DrawLoadingFrame(renderer);
  ScreenFrame frame{0, 0, 1280, 720, alpha};
  frame.ClipTo(0, 0, 1280, 720);
  GetTopScreen()->Draw(frame, renderer);
}

void ScreenManager::DrawLoadingFrame(Renderer* renderer) {
  // Without a device both the clear and the bar are left out; Draw still goes on to the screen
  // itself.
  if (renderer == nullptr || renderer->mainDevice == nullptr) return;
  Gfx_Clear(renderer->mainDevice, 0, nullptr, 15, 0xFF000000, renderer->clearDepth, 0);
  if (loading_bar_ != nullptr) loading_bar_(renderer);
}

void ScreenManager::RegisterScreenTree(Screen* element) {
  OnScreenLoaded(element);
  for (int i = 0; i < element->child_count(); ++i) RegisterScreenTree(element->child(i));
}

// Announces the loaded screens again from the bottom up, each parent before its children, but
// activates only the top, as the covered ones are not in use.
void ScreenManager::ReapplyScreens() {
  if (IsEmpty()) return;
  for (int i = 0; i < screen_count_; ++i) RegisterScreenTree(screens_[i]);
  GetTopScreen()->Activate();
}

Screen* ScreenManager::CreateScreenFromStream(MemoryStream& stream, Screen* parent, uint32_t argument) {
  const uint32_t type = ReadU32(stream);
  Screen* element = CreateScreen(type, parent);
  if (element == nullptr) {
    ReportUncreatable(stream, "screen element", type);
    return nullptr;
  }
  // Set before Load, so the element already has its argument while it reads its data.
  element->set_argument(argument);
  element->Load(stream);
  // A failed load still returns the element, merely unannounced: the caller has to ask
  // load_failed(), as null stands only for a type that was not made.
  if (!element->load_failed()) OnScreenLoaded(element);
  return element;
}

bool ScreenManager::Queue(uint32_t kind, uint32_t first, uint32_t second) {
  if (queued_count_ >= kMaxQueued) return false;
  queued_kinds_[queued_count_] = kind;
  queued_first_[queued_count_] = first;
  queued_second_[queued_count_] = second;
  ++queued_count_;
  return true;
}

bool ScreenManager::QueuePush(uint32_t file_id, uint32_t argument) { return Queue(kQueuedPush, file_id, argument); }
bool ScreenManager::QueuePop() { return Queue(kQueuedPop, 0, 0); }
bool ScreenManager::QueuePopAll() { return Queue(kQueuedPopAll, 0, 0); }
bool ScreenManager::QueueReplace(uint32_t file_id, uint32_t argument) {
  return Queue(kQueuedReplace, file_id, argument);
}

// True means that the code is known here, even when the queue had no room. Code 2 and other
// unlisted codes give false, which leaves them to an override.
bool ScreenManager::HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) {
  if (count < 1) return false;
  // A list shorter than its code's arguments reads zeros for the missing words rather than past its end.
  auto word = [&](int i) { return i < count ? words[i] : 0u; };
  switch (words[0]) {
    case 0:
      return true;
    case 1:
      QueuePush(word(1), word(2));
      return true;
    case 3:
      QueuePop();
      // The words after a pop are a command of their own: {3, 1, 7, 0} queues a pop, then a push
      // of file 7 with argument 0. The call is virtual, so a derived manager's codes work here
      // too.
      if (count > 1) HandleCommand(words + 1, count - 1, issuer);
      return true;
    case 4:
      QueuePopAll();
      return true;
    case 5:
      QueueReplace(word(1), word(2));
      return true;
    default:
      return false;
  }
}

Screen* ScreenManager::FindInTopScreen(const char* name) const {
  return IsEmpty() ? nullptr : GetTopScreen()->FindByName(name);
}

Screen* ScreenManager::GetFocusedElement() const { return IsEmpty() ? nullptr : GetTopScreen()->GetFocusedElement(); }

bool ScreenManager::PushScreen(uint32_t file_id, uint32_t argument) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(static_cast<int>(file_id));
  return PushScreenFromStream(stream, argument);
}

bool ScreenManager::PushScreenFromStream(MemoryStream& stream, uint32_t argument) {
  if (screen_count_ >= kMaxScreens) {
    QuitOnDataFault(stream.source_name(), "a 17th screen pushed on a full stack");
    return false;
  }
  // Loaded before the current top is told it loses the stack, so that a refused file changes nothing.
  const uint32_t type = ReadU32(stream);
  // Tested before creation: with no parent, a child-only class would come back as null and be
  // reported as one this manager does not make, hiding the real mistake.
  if (IsChildOnlyScreenType(type)) {
    QuitOnDataFault(stream.source_name(), "screen of type %u (%s), a class made only inside another element", type,
                    ScreenTypeClassName(type));
    return false;
  }
  Screen* element = CreateScreen(type, nullptr);
  if (element == nullptr) {
    ReportUncreatable(stream, "screen", type);
    return false;
  }
  element->set_argument(argument);
  element->Load(stream);
  if (element->load_failed()) {
    delete element;
    return false;
  }
  OnScreenLoaded(element);
  // The old top is told while it still is the top, and the new one only once it is in place, so a
  // lookup from its Activate finds the new screen.
  if (!IsEmpty()) GetTopScreen()->Deactivate();
  screens_[screen_count_++] = element;
  element->Activate();
  return true;
}

void ScreenManager::Pop() {
  OnStackChange();
  if (!IsEmpty()) {
    GetTopScreen()->Deactivate();
    // Taken off the stack before the delete, so a destructor that asks the manager no longer finds
    // the dying screen.
    Screen* removed = screens_[--screen_count_];
    screens_[screen_count_] = nullptr;
    delete removed;
  }
  if (!IsEmpty()) GetTopScreen()->Activate();
  else frame_count_ = 0;
}

// Deletes from the top down without Deactivate or Activate calls, since no screen in between
// really becomes the top one.
void ScreenManager::PopAll() {
  OnStackChange();
  while (screen_count_ > 0) {
    Screen* removed = screens_[--screen_count_];
    screens_[screen_count_] = nullptr;
    delete removed;
  }
  frame_count_ = 0;
}

// Covered screens are included because Pop only activates them again and does not reload them.
void ScreenManager::RefreshTexts() {
  for (int i = 0; i < screen_count_; ++i) screens_[i]->RefreshTexts();
}

float ScreenManager::GetTopPageRate() const {
  if (IsEmpty()) return guest_data::kScreenDefaultPageRate;
  Screen* top = GetTopScreen();
  Screen* rate = top->FindByName(guest_data::kScreenRateElementName);
  // A highlighted rate element holds the default rate even on a menu page, so this test comes
  // before the page's own rate is asked for.
  if (rate != nullptr && rate->highlighted()) return guest_data::kScreenDefaultPageRate;
  if (page_rate_ != nullptr && (top->type_code() == 1 || top->type_code() == 2)) return page_rate_(top);
  return guest_data::kScreenDefaultPageRate;
}
