#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <string>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"

namespace {

using guest_data::kRestValue;

Frame* MakeFrame(const char* name, float x, float y, float z) {
  Frame* f = NewFrame();
  CopyName(name, &f->name);
  f->transformation_matrix.m[3][0] = x;
  f->transformation_matrix.m[3][1] = y;
  f->transformation_matrix.m[3][2] = z;
  f->visible = 1;
  return f;
}

void Link(Frame* parent, Frame* child) {
  GfxFrame** slot = &parent->first_child;
  while (*slot != nullptr) slot = &(*slot)->sibling;
  *slot = child;
}

// An animated model that owns a hand-built frame tree (and has no model data).
class FrameTreeModel : public AnimatedModel {
 public:
  Frame* Add(Frame* parent, const char* name, float x = 0, float y = 0, float z = 0) {
    Frame* f = MakeFrame(name, x, y, z);
    if (parent == nullptr) {
      frameRoot = f;
    } else {
      Link(parent, f);
    }
    return f;
  }
};

class ProbeDrawable : public Drawable {
 public:
  void OnMatrixUpdated() override { ++updates; }
  int updates = 0;
};

// Root { Arm { HandX }, HandY }: the search visits Root, then Arm and HandY, then HandX.
TEST(AnimatedModelFramesTest, FrameFlagsMatchByNameOrByThePrefixBeforeTheStar) {
  FrameTreeModel m;
  Frame* root = m.Add(nullptr, "Root");
  Frame* arm = m.Add(root, "Arm");
  Frame* hand_x = m.Add(arm, "HandX");
  Frame* hand_y = m.Add(root, "HandY");
  const std::map<std::string, Frame*> frames = {{"Root", root}, {"Arm", arm}, {"HandX", hand_x}, {"HandY", hand_y}};
  struct Case {
    const char* pattern;
    uint8_t value;
    bool found;
    std::string changed;  // the frames whose flag is no longer 1
  } cases[] = {
      {"Hand*", 2, true, "HandY"},          // a non-zero value: only the first match in visiting order
      {"Hand*", 0, false, "HandX HandY"},   // zero: every match, and the answer is false
      {"*", 2, true, "Root"},               // compares nothing: every named frame matches
      {"*", 0, false, "Arm HandX HandY Root"},
      {"Ha*d", 2, false, ""},               // only the first L - 1 characters, the star among them
      {"HandYZ*", 2, false, ""},            // a shorter name does not match
      {"Arm", 0, true, "Arm"},              // no star: the frame of that name
      {"Hand", 2, false, ""},
  };
  for (const Case& c : cases) {
    for (const auto& [name, f] : frames) f->visible = 1;
    EXPECT_EQ(m.SetFrameFlags(c.pattern, c.value), c.found) << c.pattern;
    std::string changed;
    for (const auto& [name, f] : frames)
      if (f->visible != 1) changed += (changed.empty() ? "" : " ") + name;
    EXPECT_EQ(changed, c.changed) << c.pattern << " " << int{c.value};
    if (c.found && c.value != 0) {
      EXPECT_EQ(frames.at(c.changed)->visible, c.value);
    }
  }
}

TEST(AnimatedModelFramesTest, BoundTargetsTakeTheFrameMatrixWithTheModelScaleDividedOut) {
  FrameTreeModel m;
  Frame* root = m.Add(nullptr, "Root");
  Frame* hand = m.Add(root, "Hand", 1.0f, 0.0f, 0.0f);
  GfxUtil_MatrixRotationZ(&hand->transformation_matrix, std::numbers::pi_v<float> / 2.0f);
  hand->transformation_matrix.m[3][0] = 1.0f;
  m.scale = {2.0f, 2.0f, 2.0f};
  m.SetLocation({10.0f, 0.0f, 0.0f});

  ProbeDrawable held, transparent, hidden, lost;
  transparent.opacity = kRestValue;
  hidden.visible = 0;
  EXPECT_TRUE(m.BindFrame(&held, "Hand"));
  EXPECT_TRUE(m.BindFrame(&transparent, "Hand"));
  EXPECT_FALSE(m.BindFrame(&lost, "Nowhere"));  // kept, with no frame
  EXPECT_EQ(m.bindingCount, 3);
  EXPECT_FALSE(m.BindFrame(&hidden, "Hand"));   // a fourth is refused
  EXPECT_EQ(m.bindingCount, 3);

  held.matrixValid = 0;
  m.UpdateFrameBindings();
  // The hand's quarter turn at unit scale; its place is the model's scale times (1, 0, 0) plus (10, 0, 0).
  const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {12, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(held.world.m[r][c], expected[r][c], 1e-6f) << r << " " << c;
  EXPECT_EQ(held.position.x, 12.0f);
  EXPECT_EQ(held.updates, 1);
  EXPECT_EQ(held.matrixValid, 0);
  EXPECT_EQ(transparent.updates, 0);  // opacity at the rest value is skipped
  EXPECT_EQ(lost.updates, 0);         // no frame to follow

  m.UnbindLastFrame();
  m.UnbindLastFrame();
  m.UnbindLastFrame();
  m.UnbindLastFrame();  // with none bound: nothing
  EXPECT_EQ(m.bindingCount, 0);
  EXPECT_TRUE(m.BindFrame(&hidden, "Hand"));
}

// Root { Motion (the root-motion frame, at (5, 0, 0)) { Foot (0, 1, 0) }, Head (0, 3, 0) { (unnamed) (0, 10, 0)
// { Tip (0, 0, 1) } } }
TEST(AnimatedModelFramesTest, FrameBoundsWithTheHeightBandAndTheMotionFrameHeldInPlace) {
  FrameTreeModel m;
  Frame* root = m.Add(nullptr, "Root");
  Frame* motion = m.Add(root, "Motion", 5.0f, 0.0f, 0.0f);
  m.rootMotionFrame = motion;
  Frame* foot = m.Add(motion, "Foot", 0.0f, 1.0f, 0.0f);
  Frame* head = m.Add(root, "Head", 0.0f, 3.0f, 0.0f);
  Frame* unnamed = m.Add(head, nullptr, 0.0f, 10.0f, 0.0f);
  m.Add(unnamed, "Tip", 0.0f, 0.0f, 1.0f);

  m.bandLow = 1.0f;
  m.bandHeight = 2.0f;
  m.UpdateFrameBounds(nullptr, nullptr);
  EXPECT_EQ(foot->boundsMatrix.m[3][0], 0.0f);  // the motion frame's translation stays out
  EXPECT_EQ(m.boundsValid, kBoundsAllValid);
  const float all[6] = {0, 13, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.bounds[i], all[i]) << i;
  // Foot at y 1 = bandLow is inside; Head at y 3 = bandLow + bandHeight is not.
  EXPECT_EQ(m.bandBoundsValid, kBoundsAllValid);
  const float band[6] = {0, 1, 0, 0, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.bandBounds[i], band[i]) << i;

  // The left-out frame adds nothing, its subtree still does; a parent matrix moves everything.
  GfxMatrix parent;
  GfxUtil_MatrixTranslation(&parent, 0.0f, 0.0f, -2.0f);
  m.bandLow = 100.0f;
  m.UpdateFrameBounds(&parent, head);
  EXPECT_EQ(m.bounds[1], 13.0f);
  EXPECT_EQ(m.bounds[2], -1.0f);
  EXPECT_EQ(m.bounds[5], -2.0f);
  EXPECT_EQ(m.bandBoundsValid, 0u);
  m.UpdateFrameBounds(nullptr, foot);
  m.UpdateFrameBounds(nullptr, m.FindFrame("Tip"));
  EXPECT_EQ(m.bounds[1], 3.0f);
}

}  // namespace
