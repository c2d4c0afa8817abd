#pragma once
// A controller that sets the listed commands on each step it is asked, and none after the last list.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/data/entity_root.h"

class ScriptedController : public Controller {
 public:
  explicit ScriptedController(std::vector<std::vector<uint32_t>> steps) : steps_(std::move(steps)) {}
  void Apply(EntityRoot& entity) override {
    if (step_ < steps_.size()) {
      for (uint32_t n : steps_[step_]) entity.SetCommand(n);
    }
    ++step_;
  }

 private:
  std::vector<std::vector<uint32_t>> steps_;
  size_t step_ = 0;
};
