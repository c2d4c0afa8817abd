/*
 * Tests an entity's command words and the number conversions. Latching moves the current word to
 * the previous one and takes a new current word from the linked controller, or zero without a
 * link. Started and ended follow from comparing the two words. The conversions cut towards zero,
 * stop at the int32 limits and turn NaN into INT32_MIN.
 */
#include "game/data/entity_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "tests/game/data/scripted_controller.h"

namespace {

TEST(EntityRootTest, CommandNumbersOutsideTheWordAddressNothing) {
  EntityRoot entity;
  entity.SetCommand(31);
  EXPECT_EQ(entity.current(), 0x80000000u);
  // A shift count that wrapped at 32 would turn 63 into 31, whose bit is set here, and report it
  // active.
  for (uint32_t n : {32u, 63u, 255u}) {
    entity.SetCommand(n);
    entity.SetCommandFresh(n);
    EXPECT_FALSE(entity.IsCommandActive(n)) << n;
  }
  EXPECT_EQ(entity.current(), 0x80000000u);
  entity.ClearCommand(31);
  EXPECT_EQ(entity.current(), 0u);
}

TEST(EntityRootTest, TransitionsOverLatches) {
  // Command 3 is held on steps 0 and 1 and released on step 2.
  ScriptedController controller({{3}, {3}, {}});
  EntityRoot entity(&controller);
  struct Step {
    bool active, started, ended, any_started;
  };
  // Bit 3 in (previous, current) goes (0, 1), (1, 1), (1, 0): started, held, ended.
  for (const Step& expected : {Step{true, true, false, true}, Step{true, false, false, false}, Step{false, false, true, false}}) {
    entity.LatchCommands();
    EXPECT_EQ(entity.IsCommandActive(3), expected.active);
    EXPECT_EQ(entity.IsCommandStarted(3), expected.started);
    EXPECT_EQ(entity.IsCommandEnded(3), expected.ended);
    EXPECT_EQ(entity.AnyCommandStarted(), expected.any_started);
  }
  // A held command set fresh counts as just started.
  entity.SetCommand(5);
  // This moves bit 5 into the previous word, so SetCommandFresh has to clear it there as well as
  // set it in the current word.
  entity.LatchCommands();
  entity.SetCommandFresh(5);
  EXPECT_FALSE(entity.WasCommandActive(5));
  EXPECT_TRUE(entity.IsCommandStarted(5));
}

TEST(EntityRootTest, LatchWithoutLinkClearsTheCommands) {
  EntityRoot entity;
  entity.SetCommand(1);
  entity.LatchCommands();
  EXPECT_EQ(entity.current(), 0u);
  // Command 1 is bit 1, which has the value 2.
  EXPECT_EQ(entity.previous(), 2u);
}

TEST(FixedPointTest, SaturatingConversion) {
  struct Case {
    double value;
    int32_t result;
  };
  // 2147483647.0 is exact in a double, and -2147483648.9 loses its fraction to land on INT32_MIN.
  for (const Case& c : {Case{-2.7, -2}, Case{2.7, 2}, Case{3.0e9, INT32_MAX}, Case{-3.0e9, INT32_MIN},
                        Case{std::nan(""), INT32_MIN}, Case{2147483647.0, INT32_MAX}, Case{-2147483648.9, INT32_MIN},
                        Case{INFINITY, INT32_MAX}}) {
    EXPECT_EQ(SaturateToInt32(c.value), c.result) << c.value;
  }
  const float c = guest_data::kFloatToIntScaleC;
  // Dividing by the scale first leaves a product near -2.7, far enough from a whole number for
  // rounding not to matter.
  EXPECT_EQ(FloatToIntScaleC(-2.7f / c), -2);
  EXPECT_EQ(FloatToIntScaleC(std::nanf("")), INT32_MIN);
  EXPECT_EQ(FloatToIntScaleC(3.0e9f / c), INT32_MAX);
}

TEST(FixedPointTest, FixedValues) {
  EXPECT_EQ(FixedToFloat(0), 0.0f);
  EXPECT_EQ(FixedToFloat(-98304), -FixedToFloat(98304));
  EXPECT_EQ(FixedToFloat(98304), 1.5f);
  // The raw product is 196608 x -32768 = -6442450944, too large for 32 bits before it is scaled
  // back to -98304.
  EXPECT_EQ(FixedMultiply(3 << 16, -(1 << 15)), -(3 << 15));  // 3 x -0.5
  float out[4] = {9, 9, 9, 9};
  FixedToVector4(out, 1 << 16, 2 << 16);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], guest_data::kVectorThirdComponent);
  EXPECT_EQ(out[3], 9.0f);  // three floats only
  IntsToVector4ScaleA(out, 65536, 0);
  EXPECT_EQ(out[0], 65536 * guest_data::kIntToFloatScaleA);
  EXPECT_EQ(out[3], 9.0f);
  int32_t x = 0, y = 0;
  const float source[2] = {-1.0f, 0.5f};
  VectorToIntsScaleC(source, &x, &y);
  EXPECT_EQ(x, SaturateToInt32(-1.0 * guest_data::kFloatToIntScaleC));
  EXPECT_EQ(y, SaturateToInt32(0.5 * guest_data::kFloatToIntScaleC));
}

}  // namespace
