#include "game/framework/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FrameClock, StepsFallOnAbsoluteMultiplesOfTheStep) {
  struct Case {
    uint32_t now;
    int steps;
  };
  FrameClock clock(60);
  clock.SetTime(90);
  clock.Resync();
  // 100/16 - 90/16 = 1; 110 crosses nothing; 112 crosses 112; 200 ms later gives 4, not 12;
  // six steps due give four.
  const Case cases[] = {{100, 1}, {110, 0}, {112, 1}, {312, 4}, {408, 4}, {408, 0}, {390, -1}};
  for (const Case& c : cases) {
    clock.SetTime(c.now);
    EXPECT_EQ(clock.TakeSteps(), c.steps) << "at " << c.now;
  }
}

TEST(FrameClock, SetRateAndResyncDropPendingTime) {
  FrameClock clock(1);
  EXPECT_EQ(clock.step(), 1000);
  clock.SetTime(5000);
  clock.SetRate(60);
  EXPECT_EQ(clock.step(), 16);
  EXPECT_EQ(clock.TakeSteps(), 0);
  clock.SetTime(5100);
  clock.Resync();
  EXPECT_EQ(clock.TakeSteps(), 0);
  clock.SetTime(5104);  // 5104 is a multiple of 16
  EXPECT_EQ(clock.TakeSteps(), 1);
}

TEST(FrameClock, NextStepTimeIsTheFirstTimeAStepIsDue) {
  // Around zero and below it the signed division makes steps end at their multiples.
  for (int32_t consumed : {0, 1, 15, 16, 90, 5103, -1, -15, -16, -17, -32, -33}) {
    FrameClock clock(60);
    clock.SetTime(static_cast<uint32_t>(consumed));
    clock.Resync();
    const uint32_t next = clock.NextStepTime();
    clock.SetTime(next - 1);
    EXPECT_EQ(clock.TakeSteps(), 0) << "from " << consumed;
    clock.SetTime(static_cast<uint32_t>(consumed));
    clock.Resync();
    clock.SetTime(next);
    EXPECT_EQ(clock.TakeSteps(), 1) << "from " << consumed << " at " << static_cast<int32_t>(next);
  }
}

TEST(Random, LinearCongruentialDraws) {
  Random random;
  random.SetSeed(0);
  EXPECT_EQ(random.NextInRange(0, 9), 1);
  EXPECT_EQ(random.seed(), 1u);
  EXPECT_EQ(random.NextInRange(0, 9), 8);
  EXPECT_EQ(random.seed(), 198u);
  // A range away from 0: lo + r mod (hi - lo + 1).
  random.SetSeed(0);
  EXPECT_EQ(random.NextInRange(5, 7), 6);   // 1 mod 3
  EXPECT_EQ(random.NextInRange(5, 7), 5);   // 198 mod 3
  EXPECT_EQ(random.NextInRange(-3, 3), -3 + 39007 % 7);
  random.SetSeed(0x80000000u);  // the top bit is masked off before the modulo
  const int value = random.NextInRange(-5, 5);
  EXPECT_GE(value, -5);
  EXPECT_LE(value, 5);
  // An empty range (a choice among none) gives its low end and still draws.
  random.SetSeed(0);
  EXPECT_EQ(random.NextInRange(1, 0), 1);
  EXPECT_EQ(random.NextInRange(4, -4), 4);
  EXPECT_EQ(random.seed(), 198u);
  random.SetSeed(0);
  random.NextFloat();
  EXPECT_EQ(random.seed(), 1u);
}

TEST(FrameRateCounter, ComputesAfterMoreThanThreeSeconds) {
  FrameRateCounter counter;
  counter.SetLastSampleTime(1000);
  for (int i = 0; i < 149; ++i) counter.Update(2000);
  const float initial = counter.rate();
  counter.Update(4000);  // exactly 3000 ms: no rate yet
  EXPECT_EQ(counter.rate(), initial);
  EXPECT_EQ(counter.frames(), 150);
  counter.Update(4001);  // counts the frame that made the call
  EXPECT_FLOAT_EQ(counter.rate(), 151.0f * 1000.0f / 3001.0f);
  EXPECT_EQ(counter.frames(), 0);
}

}  // namespace
