// A model load with the game's allocate/free pair installed, as `main` does: the utility library's working
// memory lands in the linear region, and nothing the record keeps lives there.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>

#include "game/framework/tagged_alloc.h"
#include "game/render/frame_tree.h"
#include "game/render/model_resource.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/render/model_engine.h"

namespace {

// The game's pair, watched: which blocks came from the region and which heap blocks are still alive.
class PairSpy {
 public:
  PairSpy() { Sys_SetMemAllocator(&Alloc, &Free); }
  ~PairSpy() { Sys_SetMemAllocator(nullptr, nullptr); }
  static int Captured() {
    std::lock_guard lock(mutex_);
    return captured_;
  }
  static size_t LiveHeapBlocks() {
    std::lock_guard lock(mutex_);
    return heap_.size();
  }

 private:
  static bool InRegion(const void* p) {
    const LinearRegionInfo r = GetLinearRegionInfo();
    const auto* b = static_cast<const uint8_t*>(p);
    return r.base != nullptr && b >= r.base && b < r.base + r.size;
  }
  static void* Alloc(uint32_t size, uint32_t attributes) {
    void* block = TaggedAlloc(size, attributes);
    std::lock_guard lock(mutex_);
    if (InRegion(block)) {
      ++captured_;
    } else if (block != nullptr) {
      heap_.insert(block);
    }
    return block;
  }
  static void Free(void* block, uint32_t attributes) {
    {
      std::lock_guard lock(mutex_);
      heap_.erase(block);
    }
    TaggedFree(block, attributes);
  }
  static inline std::mutex mutex_;
  static inline int captured_ = 0;
  static inline std::set<void*> heap_;
};

Frame* Find(Frame* root, const char* name) { return static_cast<Frame*>(GfxUtil_FrameFind(root, name)); }

class ModelRegionTest : public render_test::ModelEngineTest {};

TEST_F(ModelRegionTest, TheRegionTakesTheLoadersMemoryAndTheRecordOutlivesItsRewinding) {
  Start();
  PairSpy spy;
  const size_t heap_before = PairSpy::LiveHeapBlocks();
  ModelResource* model = AcquireModel(manager_, Id("sample.mdl"), __FILE__, __LINE__, renderer_);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->frameRoot, nullptr);
  ASSERT_NE(model->controller, nullptr);
  EXPECT_GT(PairSpy::Captured(), 0);   // the parse and the loader's meshes, not the game's records

  // The next load rewinds the region and writes over everything in it.
  const LinearRegionInfo region = GetLinearRegionInfo();
  ASSERT_NE(region.base, nullptr);
  std::memset(region.base, 0xCD, region.size);

  // Preparation reads the skins' bone names; an instance clones the controller and plays its set.
  model->Prepare(renderer_);
  Frame* arm = Find(model->frameRoot, "Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->boneLinkCount, 1u);
  GfxAnimController* controller = nullptr;
  Frame* copy = nullptr;
  model->CreateController(&controller, &copy);
  ASSERT_NE(controller, nullptr);
  GfxAnimSet* wave = nullptr;
  ASSERT_EQ(controller->GetAnimationSet(0, &wave), 0);
  EXPECT_STREQ(wave->GetName(), "Wave");
  controller->SetTrackAnimationSet(0, wave);
  controller->SetTrackEnable(0, true);
  controller->AdvanceTime(0.5, nullptr);
  wave->Release();
  EXPECT_FLOAT_EQ(Find(copy, "Arm")->transformation_matrix.m[3][1], 1.5f);
  controller->Release();
  FrameTree::Delete(copy);

  // The owner's release gives back every heap block the load and the preparation took.
  EXPECT_GT(PairSpy::LiveHeapBlocks(), heap_before);
  ReleaseModel(model, 1);
  EXPECT_EQ(PairSpy::LiveHeapBlocks(), heap_before);
}

}  // namespace
