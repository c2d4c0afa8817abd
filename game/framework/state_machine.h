#pragma once
// The id-indexed state machine of the top-level states and of the characters' actions.

class Renderer;
class StateMachine;

class State {
 public:
  explicit State(StateMachine* owner) : owner_(owner) {}
  virtual ~State() = default;
  virtual void Enter() {}
  virtual void Exit() {}
  virtual void Update() {}
  virtual void Render(Renderer* /*renderer*/) {}
  virtual int GetId() const = 0;

  // Asks the owner to switch to `id` at its next update.
  void RequestOwnerState(int id);

  StateMachine* owner() const { return owner_; }
  State* pending() const { return pending_; }
  bool entered() const { return entered_; }

 protected:
  // For an Exit that replaces the state its machine switches to.
  void ReplacePending(State* state) { pending_ = state; }

 private:
  friend class StateMachine;
  StateMachine* owner_;
  State* pending_ = nullptr;
  bool entered_ = false;
};

// Driven by its owner like a state. The states belong to whoever created them.
class StateMachine {
 public:
  explicit StateMachine(int capacity);
  virtual ~StateMachine();
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;

  virtual void Enter() {}
  virtual void Exit() {}
  virtual void Update();
  virtual void Render(Renderer* renderer);
  virtual int GetId() const { return -1; }

  // False (nothing stored) for a state whose id lies outside the table.
  bool Register(State* state);
  State* GetState(int id) const;
  // -1 while there is no current state.
  int GetCurrentStateId() const;
  int GetPendingStateId() const;
  void RequestState(int id);
  void SwitchStateNow(int id);

  State* current() const { return current_; }
  int capacity() const { return capacity_; }
  bool stop_flag() const { return stop_flag_; }
  void set_stop_flag(bool stop) { stop_flag_ = stop; }

 protected:
  // Empties the slot (and the current state, when it is that one) so that a state being destroyed is no
  // longer reachable through the machine; returns the state that was there.
  State* Unregister(int id);

 private:
  State** table_;
  int capacity_;
  State* current_ = nullptr;
  bool stop_flag_ = false;
};
