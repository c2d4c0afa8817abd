#pragma once
// A move-only guard that runs its action once, when destroyed or replaced.

#include <functional>
#include <utility>

namespace quor {

class ScopeGuard {
 public:
  ScopeGuard() = default;
  explicit ScopeGuard(std::function<void()> action) : action_(std::move(action)) {}
  ScopeGuard(ScopeGuard&& other) noexcept : action_(std::exchange(other.action_, nullptr)) {}
  ScopeGuard& operator=(ScopeGuard&& other) noexcept {
    if (this != &other) {
      Run();
      action_ = std::exchange(other.action_, nullptr);
    }
    return *this;
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() { Run(); }

  bool IsEmpty() const { return !action_; }
  // Forgets the action without running it.
  void Dismiss() { action_ = nullptr; }

 private:
  void Run() {
    if (auto action = std::exchange(action_, nullptr)) action();
  }
  std::function<void()> action_;
};

}  // namespace quor
