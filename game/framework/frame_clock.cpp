#include "game/framework/frame_clock.h"

#include "game/framework/guest_data.h"

void FrameClock::SetRate(int rate) {
  step_ = 1000 / rate;
  consumed_ = current_;
}

int FrameClock::TakeSteps() {
  // Steps fall on multiples of the step in absolute time; the remainder carries over unstored.
  int n = static_cast<int32_t>(current_) / step_ - static_cast<int32_t>(consumed_) / step_;
  if (n > kMaxSteps) n = kMaxSteps;
  consumed_ = current_;
  return n;
}

uint32_t FrameClock::NextStepTime() const {
  // TakeSteps divides signed times, truncating toward zero: below zero a step's times end at its
  // multiple, and the one around zero is two steps wide.
  const int64_t consumed = static_cast<int32_t>(consumed_);
  const int64_t next = consumed / step_ + 1;
  const int64_t time = consumed >= 0 || next > 0 ? next * step_ : next * step_ - step_ + 1;
  return static_cast<uint32_t>(time);
}

int Random::NextInRange(int lo, int hi) {
  seed_ = seed_ * 197u + 1u;
  const int32_t r = static_cast<int32_t>(seed_ & 0x7FFFFFFFu);
  if (hi < lo) return lo;
  const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
  // The full int range has no span in 32 bits; every r is then in range.
  const int32_t offset = span == 0 ? r : r % span;
  return static_cast<int>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(offset));
}

float Random::NextFloat() {
  seed_ = seed_ * 197u + 1u;
  const uint32_t u = seed_ & 0xFFFFu;
  const float a = static_cast<float>(u) * guest_data::kRandomFloatScale;
  const double b = static_cast<double>(a) - guest_data::kRandomFloatBias;
  return static_cast<float>(guest_data::kRandomFloatFactor * b);
}

FrameRateCounter::FrameRateCounter() : rate_(guest_data::kInitialFrameRate) {}

void FrameRateCounter::Update(uint32_t now_ms) {
  ++frames_;
  const int32_t elapsed = static_cast<int32_t>(now_ms - last_sample_);
  if (elapsed > 3000) {
    rate_ = static_cast<float>(frames_ * 1000) / static_cast<float>(elapsed & 0x7FFFFFFF);
    last_sample_ = now_ms;
    frames_ = 0;
  }
}
