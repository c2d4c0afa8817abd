#pragma once
// The command bits every level object and character carries, and the controller that sets them.

#include <cstdint>

class EntityRoot;

class Controller {
 public:
  virtual ~Controller() = default;
  // Sets the entity's commands for this step (EntityRoot::SetCommand).
  virtual void Apply(EntityRoot& entity) = 0;
};

// Command numbers 0 to 31 address a bit; a number whose low six bits give 32 to 63 (255 among them)
// addresses none.
class EntityRoot {
 public:
  explicit EntityRoot(Controller* link = nullptr) : link_(link) {}
  virtual ~EntityRoot() = default;

  void SetTimeOrLink(Controller* link) { link_ = link; }
  Controller* link() const { return link_; }

  void SetCommand(uint32_t n) { current_ |= Bit(n); }
  // The command counts as just started.
  void SetCommandFresh(uint32_t n) {
    current_ |= Bit(n);
    previous_ &= ~Bit(n);
  }
  void ClearCommand(uint32_t n) { current_ &= ~Bit(n); }
  uint32_t IsCommandActive(uint32_t n) const { return (current_ & Bit(n)) != 0; }
  uint32_t WasCommandActive(uint32_t n) const { return (previous_ & Bit(n)) != 0; }
  uint32_t IsCommandStarted(uint32_t n) const { return (current_ & ~previous_ & Bit(n)) != 0; }
  uint32_t IsCommandEnded(uint32_t n) const { return (previous_ & ~current_ & Bit(n)) != 0; }
  uint32_t AnyCommandStarted() const { return (current_ & ~previous_) != 0; }
  // Once per step: this step's bits become the previous ones and the controller sets the new ones.
  void LatchCommands();

  uint32_t current() const { return current_; }
  uint32_t previous() const { return previous_; }

 private:
  static uint32_t Bit(uint32_t n) {
    const uint32_t low = n & 63;
    return low < 32 ? uint32_t{1} << low : 0;
  }

  Controller* link_ = nullptr;
  uint32_t current_ = 0;
  uint32_t previous_ = 0;
};
