/*
 * Answers a title's device selector and message box calls from one of three sources, tried in
 * order: an answer queued by a script call, a presenter callback that shows a screen, or a
 * built-in default when neither exists. Each accepted call first records what was shown, then
 * starts a request on the overlapped block and returns pending, and the result is written when
 * that request finishes. The queues, records and presenters sit in one object behind a mutex,
 * which is released before a request is started or a presenter is called.
 */
#include "platform/quor/kernel/system_ui.h"

#include <deque>
#include <mutex>

#include "platform/quor/kernel/async_request.h"
#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_internal.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"

namespace quor::kernel {
namespace {

constexpr uint32_t kMaxButtons = 3;
// The limit counts UTF-16 units. Longer text is cut here, which also bounds the read of a string
// with no terminator.
constexpr size_t kMaxText = 1024;

struct SystemUi {
  std::mutex mutex;
  // First in, first out: each accepted selector call uses up one entry. An entry of 0 scripts a
  // cancelled selector.
  std::deque<uint32_t> selections;
  std::deque<int> answers;
  std::vector<ShownMessageBox> boxes;
  std::vector<ShownDeviceSelector> selectors;
  SelectorPresenter selector_presenter;
  MessageBoxPresenter box_presenter;
};

SystemUi& U() {
  static SystemUi ui;
  return ui;
}

// A null pointer gives an empty string, so a missing title or button label needs no check by the
// caller.
std::u16string Text(const char16_t* text) {
  std::u16string out;
  for (size_t i = 0; text != nullptr && text[i] != 0 && i < kMaxText; ++i) out += text[i];
  return out;
}

// For the log only. Each unit outside ASCII becomes one '?', so a surrogate pair gives two.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

}  // namespace

void ScriptDeviceSelection(uint32_t device_id) {
  std::lock_guard lock(U().mutex);
  U().selections.push_back(device_id);
}

void ScriptMessageBoxAnswer(int button) {
  std::lock_guard lock(U().mutex);
  U().answers.push_back(button);
}

std::vector<ShownMessageBox> ShownMessageBoxes() {
  std::lock_guard lock(U().mutex);
  return U().boxes;
}

std::vector<ShownDeviceSelector> ShownDeviceSelectors() {
  std::lock_guard lock(U().mutex);
  return U().selectors;
}

void SetSystemUiPresenters(SelectorPresenter selector, MessageBoxPresenter message_box) {
  std::lock_guard lock(U().mutex);
  U().selector_presenter = std::move(selector);
  U().box_presenter = std::move(message_box);
}

// The presenters stay installed; only the scripted answers and the records are dropped.
void ResetSystemUi() {
  std::lock_guard lock(U().mutex);
  U().selections.clear();
  U().answers.clear();
  U().boxes.clear();
  U().selectors.clear();
}

}  // namespace quor::kernel

using namespace quor::kernel;

uint32_t XamShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t flags, uint64_t /*bytes_requested*/,
                                 uint32_t* device_id, SysOverlapped* overlapped) {
  if (user >= kXamMaxUsers || device_id == nullptr || overlapped == nullptr) return kXamInvalidParameter;
  std::optional<uint32_t> scripted;
  SelectorPresenter presenter;
  {
    // The lock covers only this block. The mutex is not recursive, so a presenter that called back
    // into ShownDeviceSelectors while it was held would deadlock.
    std::lock_guard lock(U().mutex);
    U().selectors.push_back(ShownDeviceSelector{user, content_type, flags});
    if (!U().selections.empty()) {
      scripted = U().selections.front();
      U().selections.pop_front();
    } else {
      presenter = U().selector_presenter;
    }
  }
  const std::vector<SelectorChoice> devices = StorageDeviceList();
  // Holds the caller's pointer, not a copy of its target, so device_id must stay valid until the
  // request has finished.
  auto finish = [device_id](uint32_t chosen, uint32_t* extended) {
    *device_id = chosen;
    *extended = chosen != 0 ? kXamSuccess : kXamCancelled;
    return *extended;
  };
  // Tests whether an entry was queued, not its value, so a scripted 0 still lands here and
  // cancels. The id is not checked against the devices present.
  if (scripted) {
    const uint32_t chosen = *scripted;
    StartRequest(kRequestDeviceSelector, overlapped, [=](int, uint32_t* extended) { return finish(chosen, extended); });
  } else if (presenter) {
    // The request comes first because the presenter's callback needs its id to deliver the answer.
    const uint64_t id = StartRequest(kRequestDeviceSelector, overlapped,
                                     [=](int answer, uint32_t* extended) { return finish(uint32_t(answer), extended); },
                                     true);
    // The id travels as an int and is cast back in the request, so a value above the int range,
    // such as 0xFFFFFFFF, comes back unchanged.
    presenter(devices, [id](uint32_t chosen) { AnswerRequest(id, static_cast<int>(chosen)); });
  } else {
    // No screen to show it on: the only device (or the first of several) is taken.
    const uint32_t chosen = devices.empty() ? 0 : devices.front().device_id;
    if (chosen != 0)
      quor::log::Write("kernel", quor::log::kInfo, "Device selector: no screen; storage device {} (\"{}\") is taken.", chosen,
                 devices.front().name);
    else
      quor::log::Write("kernel", quor::log::kInfo, "Device selector: no screen and no storage device; nothing is chosen.");
    StartRequest(kRequestDeviceSelector, overlapped, [=](int, uint32_t* extended) { return finish(chosen, extended); });
  }
  return kXamIoPending;
}

uint32_t XamShowMessageBoxUI(uint32_t user, const char16_t* title, const char16_t* text, uint32_t button_count,
                             const char16_t* const* buttons, uint32_t focus_button, uint32_t flags,
                             uint32_t* pressed_button, SysOverlapped* overlapped) {
  // Unlike the selector, a message box may be shown for kXamAnyUser.
  if ((user >= kXamMaxUsers && user != kXamAnyUser) || button_count == 0 || button_count > kMaxButtons ||
      buttons == nullptr || pressed_button == nullptr || overlapped == nullptr)
    return kXamInvalidParameter;
  ShownMessageBox box{user, Text(title), Text(text), {}, flags};
  for (uint32_t i = 0; i < button_count; ++i) box.buttons.push_back(Text(buttons[i]));
  // Out-of-range focus falls back to the first button: with two buttons, a focus of 5 becomes 0.
  // Only a presenter uses it.
  const uint32_t focus = focus_button < button_count ? focus_button : 0;
  std::optional<int> scripted;
  MessageBoxPresenter presenter;
  {
    std::lock_guard lock(U().mutex);
    U().boxes.push_back(box);
    if (!U().answers.empty()) {
      scripted = U().answers.front();
      U().answers.pop_front();
    } else {
      presenter = U().box_presenter;
    }
  }
  auto finish = [pressed_button, button_count](int answer, uint32_t* extended) {
    // With two buttons, 0 and 1 are presses, while -1 or 2 cancels and leaves *pressed_button
    // untouched.
    if (answer < 0 || static_cast<uint32_t>(answer) >= button_count) {
      *extended = kXamCancelled;
      return kXamCancelled;
    }
    *pressed_button = static_cast<uint32_t>(answer);
    *extended = kXamSuccess;
    return kXamSuccess;
  };
  if (scripted) {
    const int answer = *scripted;
    StartRequest(kRequestMessageBox, overlapped, [=](int, uint32_t* extended) { return finish(answer, extended); });
  } else if (presenter) {
    const uint64_t id = StartRequest(kRequestMessageBox, overlapped, finish, true);
    presenter(box, focus, [id](int answer) { AnswerRequest(id, answer); });
  } else {
    // At least one button exists here, since a count of 0 was refused above.
    quor::log::Write("kernel", quor::log::kInfo, "Message box \"{}\": no screen; its first button \"{}\" is pressed.",
               Narrow(box.title), Narrow(box.buttons.front()));
    StartRequest(kRequestMessageBox, overlapped, [=](int, uint32_t* extended) { return finish(0, extended); });
  }
  return kXamIoPending;
}
