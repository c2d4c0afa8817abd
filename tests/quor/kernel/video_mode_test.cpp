/*
 * Reads the video mode before a test replaces it, while the replacement is in force, and after a
 * reset. The mode is shared by the whole process, so the test resets it both first and last.
 */
#include "platform/quor/kernel/video_mode.h"

#include <gtest/gtest.h>

#include "platform/quor/kernel/kernel_control.h"

namespace k = quor::kernel;

namespace {

TEST(VideoMode, ReportsTheProgramModeUntilATestSetsOne) {
  k::ResetVideoMode();
  XVideoMode mode{};
  XGetVideoMode(&mode);
  EXPECT_EQ(mode.display_width, 1280u);
  EXPECT_EQ(mode.display_height, 720u);
  EXPECT_EQ(mode.interlaced, 0u);
  EXPECT_NE(mode.widescreen, 0u);
  EXPECT_NE(mode.hi_def, 0u);
  EXPECT_EQ(mode.refresh_rate, 60.0f);
  EXPECT_EQ(mode.video_standard, 1u);

  // The four fields checked next all differ from the defaults, so a record left unfilled would
  // fail.
  k::SetVideoMode(XVideoMode{640, 480, 1, 0, 0, 60.0f, 1, {0, 0}});
  XGetVideoMode(&mode);
  EXPECT_EQ(mode.display_width, 640u);
  EXPECT_EQ(mode.display_height, 480u);
  EXPECT_EQ(mode.interlaced, 1u);
  EXPECT_EQ(mode.widescreen, 0u);

  k::ResetVideoMode();
  XGetVideoMode(&mode);
  EXPECT_EQ(mode.display_width, 1280u);
  XGetVideoMode(nullptr);  // no record to fill: nothing happens
}

}  // namespace
