#pragma once
// Two engaged characters on the sample level, each the other's opponent, stepped in a fixed order: the
// first, then the second, so a request one makes on the other lands at the other's next update.

#include <utility>
#include <vector>

#include "tests/game/character/actions/action_fixture.h"

namespace action_test {

class EngagedTest : public ActionTest {
 protected:
  struct Pair {
    Character& a;  // at x 2, facing +1
    Character& b;  // `gap` ahead of it, facing -1
  };

  // Both stand for one step, linked as opponents, and then have `id_a` and `id_b` requested (-1: none);
  // the commands are those of the steps after.
  Pair Engaged(int32_t gap, int32_t id_a, int32_t id_b, std::vector<std::vector<uint32_t>> commands_a = {},
               std::vector<std::vector<uint32_t>> commands_b = {}, int32_t kind_a = 3, int32_t kind_b = 3) {
    commands_a.insert(commands_a.begin(), std::vector<uint32_t>{});
    commands_b.insert(commands_b.begin(), std::vector<uint32_t>{});
    Character& a = Actor(std::move(commands_a), 2 * kUnit, 0, kind_a, 1);
    Character& b = Actor(std::move(commands_b), 2 * kUnit + gap, 0, kind_b, 0);
    a.opponent = &b;
    b.opponent = &a;
    a.Update();
    b.Update();
    if (id_a >= 0) Request(a, id_a);
    if (id_b >= 0) Request(b, id_b);
    return {a, b};
  }

  // Both step `steps` times, the first before the second in every step.
  std::pair<std::vector<StepTrace>, std::vector<StepTrace>> TraceBoth(Pair p, int steps) {
    std::pair<std::vector<StepTrace>, std::vector<StepTrace>> out;
    for (int i = 0; i < steps; ++i) {
      out.first.push_back(Trace(p.a, 1).front());
      out.second.push_back(Trace(p.b, 1).front());
    }
    return out;
  }

  // Steps `c` until its action is `id` (at most `limit` steps); false when it never got there.
  bool StepUntil(Character& c, int32_t id, int limit = 200) {
    for (int i = 0; i < limit && c.GetCurrentActionId() != id; ++i) c.Update();
    return c.GetCurrentActionId() == id;
  }

  bool Plays(Character& c, const char* animation) { return c.model->currentAnimation == c.FindAnimation(animation); }
};

}  // namespace action_test
