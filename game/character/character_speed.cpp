#include <cmath>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"

namespace {

int32_t Steps(float animation_time, float speed) {
  return SaturateToInt32(guest_data::kAnimationTimeToSteps * (animation_time / speed));
}

// The speed that covers the distance in r units of animation time.
int32_t CoverSpeed(int32_t distance, float r) {
  return SaturateToInt32(guest_data::kStepToAnimationTime * (static_cast<float>(distance) / r));
}

constexpr int32_t kVariantColumns = 6;
using VariantRow = int32_t[kVariantColumns];

// The rows of the answer tables: by the variant 0 to 5; any other variant is -1.
constexpr VariantRow kValueSpecialOpponent = {4, 1, 4, 2, 2, 4};
constexpr VariantRow kValuePlayerOpponent = {4, 4, 2, 2, 2, 2};
constexpr VariantRow kValueOtherOpponent = {4, 2, 1, 3, 3, 1};
constexpr VariantRow kValueOther = {1, 2, 4, 1, 4, -1};
constexpr int32_t kValueSpecial = 6;
constexpr VariantRow kFollowUpSpecialOpponent = {6, 6, 6, 1, 1, 6};
constexpr VariantRow kFollowUpPlayerOpponent = {20, 2, 2, 16, 16, 2};
constexpr VariantRow kFollowUpOtherOpponent = {12, 12, 12, 1, 1, 12};
constexpr VariantRow kFollowUpOther = {18, 1, 12, -1, -1, -1};

int32_t Entry(const VariantRow& row, int32_t variant) {
  const auto v = static_cast<uint32_t>(variant);
  return v < kVariantColumns ? row[v] : -1;
}

bool IsPlayerLike(const Character* c) { return c->kind == 4 || c->kind == 6; }

// The row for a character of kind 4 or 6 by its opponent; null without one.
const VariantRow* OpponentRow(const Character* opponent, const VariantRow& special, const VariantRow& player,
                              const VariantRow& other) {
  if (opponent == nullptr) return nullptr;
  if (opponent->UsesSpecialModel()) return &special;
  return IsPlayerLike(opponent) ? &player : &other;
}

}  // namespace

int32_t Character::GetAnimationStep() const {
  return model != nullptr ? Steps(model->GetAnimationTime(), GetCurrentActionSpeed()) : 0;
}

int32_t Character::GetAnimationStepLength() const {
  return model != nullptr ? Steps(model->GetCurrentAnimationLength(), GetCurrentActionSpeed()) : 0;
}

int32_t Character::GetAnimationStepLengthOf(int32_t animation) const {
  return model != nullptr ? Steps(model->GetAnimationLength(animation), GetCurrentActionSpeed()) : 0;
}

void Character::SetSpeedToCoverDistance(int32_t distance) {
  if (model == nullptr) return;
  const float t = model->GetAnimationTime();
  const float s = GetCurrentActionSpeed();
  const float length = model->GetCurrentAnimationLength();
  float r = (length - t) / s;
  if (skipFrom != -1) {
    // The skipped part is taken off the remaining time; the scaling and the subtraction round once.
    const float skipped = static_cast<float>(skipTo - skipFrom) * r;
    r = std::fma(-skipped, guest_data::kSkipUnit, r);
  }
  // Nothing left to play (a window that skips all of it, an animation at its end): the move is over and
  // does not fling the character by a saturated speed.
  if (!(r > 0.0f)) {
    actionVelocityX = 0;
    return;
  }
  actionVelocityX = WrappingMul(facing, CoverSpeed(distance, r));
}

void Character::SetSpeedForAnimation(int32_t distance, int32_t animation) {
  if (animation == -1) {
    actionVelocityX = WrappingMul(facing, distance) / 2;
    return;
  }
  if (model == nullptr) return;
  const float r = model->GetAnimationLength(animation) / GetCurrentActionSpeed();
  actionVelocityX = WrappingMul(facing, CoverSpeed(distance, r));
}

void Character::SetAnimationSkipWindow(int32_t width) {
  const int32_t clamped = width < 0 ? 0 : width > 256 ? 256 : width;
  const int32_t half = clamped / 2;
  skipFrom = 128 - half;
  skipTo = 128 + half;
}

int32_t Character::GetVariantValue() const {
  const int32_t v = GetCurrentActionVariant();
  if (IsPlayerLike(this)) {
    const VariantRow* row = OpponentRow(opponent, kValueSpecialOpponent, kValuePlayerOpponent, kValueOtherOpponent);
    return row != nullptr ? Entry(*row, v) : -1;
  }
  return UsesSpecialModel() ? kValueSpecial : Entry(kValueOther, v);
}

int32_t Character::GetVariantFollowUp() const {
  const int32_t v = GetCurrentActionVariant();
  if (IsPlayerLike(this)) {
    const VariantRow* row =
        OpponentRow(opponent, kFollowUpSpecialOpponent, kFollowUpPlayerOpponent, kFollowUpOtherOpponent);
    return row != nullptr ? Entry(*row, v) : -1;
  }
  if (UsesSpecialModel()) return GetCurrentActionId() == 132 ? 3 : 19;
  return Entry(kFollowUpOther, v);
}
