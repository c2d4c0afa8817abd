/*
 * Runs one current state out of a table indexed by state id. A request is stored as the pending
 * state inside the current one, and the next Update carries it out: Exit on the old state, Enter
 * on the new one, then Update, all in the same call. The table holds plain pointers, so a state
 * must be taken out with Unregister before it is destroyed.
 */
#include "game/framework/state_machine.h"

#include <cstring>

#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/dbg_print.h"

void State::RequestOwnerState(int id) {
  if (owner_ != nullptr) owner_->RequestState(id);
}

// A capacity of zero or less still allocates one slot but stays 0, so each id is refused. A failed
// allocation ends the same way, which keeps the null table from being indexed.
StateMachine::StateMachine(int capacity) : capacity_(capacity > 0 ? capacity : 0) {
  table_ = static_cast<State**>(GameOperatorNew(sizeof(State*) * static_cast<size_t>(capacity_ > 0 ? capacity_ : 1)));
  if (table_ == nullptr) capacity_ = 0;
  else std::memset(table_, 0, sizeof(State*) * static_cast<size_t>(capacity_));
}

StateMachine::~StateMachine() {
  GameOperatorDelete(table_);
  table_ = nullptr;
  current_ = nullptr;
}

bool StateMachine::Register(State* state) {
  if (state == nullptr) return false;
  const int id = state->GetId();
  if (id < 0 || id >= capacity_) {
    DbgPrint("StateMachine: state id %d is outside the table of %d", id, capacity_);
    return false;
  }
  table_[id] = state;
  return true;
}

State* StateMachine::Unregister(int id) {
  State* state = GetState(id);
  if (state == nullptr) return nullptr;
  table_[id] = nullptr;
  if (current_ == state) current_ = nullptr;
  // Another state may have this one pending. Left in place, that pointer would make a later Update
  // switch to a state its creator may already have destroyed.
  for (int i = 0; i < capacity_; ++i)
    if (table_[i] != nullptr && table_[i]->pending_ == state) table_[i]->pending_ = nullptr;
  return state;
}

State* StateMachine::GetState(int id) const { return id >= 0 && id < capacity_ ? table_[id] : nullptr; }

int StateMachine::GetCurrentStateId() const { return current_ != nullptr ? current_->GetId() : -1; }

int StateMachine::GetPendingStateId() const {
  return current_ != nullptr && current_->pending_ != nullptr ? current_->pending_->GetId() : -1;
}

void StateMachine::RequestState(int id) {
  State* target = GetState(id);
  if (target == nullptr) {
    // An id with no state cancels an earlier request; the current state, if any, stays current.
    DbgPrint("StateMachine: no state registered under id %d", id);
  }
  // Without a current state there is nothing to exit, so the target becomes current at once; its
  // Enter waits for the next Update.
  if (current_ != nullptr) current_->pending_ = target;
  else current_ = target;
}

void StateMachine::SwitchStateNow(int id) {
  State* target = GetState(id);
  if (target == nullptr) {
    DbgPrint("StateMachine: no state registered under id %d", id);
    return;
  }
  // Neither Exit nor Enter runs here. Marking the target as entered makes the next Update go
  // straight to the target's own Update.
  if (current_ != nullptr) current_->entered_ = false;
  current_ = target;
  current_->pending_ = nullptr;
  current_->entered_ = true;
}

void StateMachine::Update() {
  if (current_ == nullptr) return;
  if (current_->pending_ != nullptr) {
    current_->Exit();
    current_->entered_ = false;
    // Read after Exit: an Exit may replace the pending state (a replacement by none keeps the state, to
    // be entered again).
    State* next = current_->pending_;
    current_->pending_ = nullptr;
    if (next != nullptr) current_ = next;
    // The new state may still hold a request from an earlier time as current; without this it
    // would be left again on the next update.
    current_->pending_ = nullptr;
  }
  if (!current_->entered_) {
    current_->Enter();
    current_->entered_ = true;
  }
  current_->Update();
}

void StateMachine::Render(Renderer* renderer) {
  if (current_ != nullptr) current_->Render(renderer);
}
