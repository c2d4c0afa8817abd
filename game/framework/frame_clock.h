#pragma once
// The fixed-step clock, the game's random generator and the frame-rate counter.

#include <cstdint>

class FrameClock {
 public:
  static constexpr int kMaxSteps = 4;

  explicit FrameClock(int rate) : step_(1000 / rate) {}
  void SetRate(int rate);
  void SetTime(uint32_t now_ms) { current_ = now_ms; }
  void Resync() { consumed_ = current_; }
  // Steps due since the last call (0 to 4; negative when time went backwards).
  int TakeSteps();
  // The first time at which TakeSteps would find a step due again.
  uint32_t NextStepTime() const;
  int step() const { return step_; }

 private:
  int step_;
  uint32_t current_ = 0;
  uint32_t consumed_ = 0;
};

class Random {
 public:
  void SetSeed(uint32_t seed) { seed_ = seed; }
  uint32_t seed() const { return seed_; }
  // lo + r mod (hi - lo + 1). An empty range (hi < lo) gives lo; the seed advances either way.
  int NextInRange(int lo, int hi);
  float NextFloat();

 private:
  uint32_t seed_ = 0;
};

class FrameRateCounter {
 public:
  FrameRateCounter();
  void Update(uint32_t now_ms);
  void SetLastSampleTime(uint32_t now_ms) { last_sample_ = now_ms; }
  float rate() const { return rate_; }
  int frames() const { return frames_; }

 private:
  uint32_t last_sample_ = 0;
  int frames_ = 0;
  float rate_;
};
