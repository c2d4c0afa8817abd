#pragma once
// The engine with the walker model (two animations, a root-motion frame, a skinned quad) beside the
// sample model, prepared for the main device, for the model instance tests.

#include "game/render/model_resource.h"
#include "tests/game/render/model_engine.h"

namespace render_test {

class WalkerEngineTest : public ModelEngineTest {
 protected:
  void StartWalker(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    Start([&](archive_builder::ArchiveBuilder& b) {
      model_files::AddWalkerModel(b, 7);
      if (more) more(b);
    });
    // The background loader's hand-over: the model reaches the main device before instances draw it.
    ModelResource* walker = AcquireModel(manager_, Id(model_files::kWalkerModelName), __FILE__, __LINE__, renderer_);
    ASSERT_NE(walker, nullptr);
    walker->Prepare(renderer_);
    ModelResource* sample = AcquireModel(manager_, Id("sample.mdl"), __FILE__, __LINE__, renderer_);
    ASSERT_NE(sample, nullptr);
    sample->Prepare(renderer_);
  }
};

}  // namespace render_test
