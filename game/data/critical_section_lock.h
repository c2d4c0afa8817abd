#pragma once
// Holds an SDK critical section for a scope. Critical sections may be entered again by the thread that
// holds them, so a load that reaches its own file's lock again does not hang.

#include "platform/sdk/sys/sys.h"

class CriticalSectionLock {
 public:
  CriticalSectionLock() = default;
  explicit CriticalSectionLock(SysCriticalSection& section) : section_(&section) { Sys_EnterCriticalSection(section_); }
  CriticalSectionLock(CriticalSectionLock&& other) noexcept : section_(other.section_) { other.section_ = nullptr; }
  CriticalSectionLock& operator=(CriticalSectionLock&& other) noexcept {
    if (this != &other) {
      Leave();
      section_ = other.section_;
      other.section_ = nullptr;
    }
    return *this;
  }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
  ~CriticalSectionLock() { Leave(); }

  void Leave() {
    if (section_ != nullptr) Sys_LeaveCriticalSection(section_);
    section_ = nullptr;
  }

 private:
  SysCriticalSection* section_ = nullptr;
};
