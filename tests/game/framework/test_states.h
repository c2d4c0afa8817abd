#pragma once
// A state that records what the machine calls on it, for the machine and frame tests.

#include <string>
#include <vector>

#include "game/framework/state_machine.h"

class TestState : public State {
 public:
  TestState(StateMachine* owner, int id, std::vector<std::string>* log) : State(owner), id_(id), log_(log) {}
  void Enter() override { Note("enter"); }
  void Exit() override { Note("exit"); }
  void Update() override {
    Note("update");
    if (on_update) on_update();
  }
  void Render(Renderer*) override { Note("render"); }
  int GetId() const override { return id_; }

  void (*on_update)() = nullptr;

 private:
  void Note(const char* what) { log_->push_back(std::string(what) + " " + std::to_string(id_)); }
  int id_;
  std::vector<std::string>* log_;
};
