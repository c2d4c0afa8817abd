#pragma once
// A drawable instance of a shared model without animation, with its own copy of the model's frames.

#include <cstdint>

#include "game/render/model/drawable.h"

class ModelResource;
struct Frame;

class StaticModel : public Drawable {
 public:
  StaticModel() = default;
  ~StaticModel() override;

  void Draw(Renderer* renderer) override;
  bool IsInListB() override;
  bool IsInListA() override;
  // Acquires the model and copies its frames. True.
  bool SetModel(int32_t file_id, Renderer* renderer) override;
  void GetCentre(GfxVector3* out) override;
  void ReceiveRegionList(int32_t count, Light* const* list, int32_t index) override;
  void OnMatrixUpdated() override { UpdateFrames(); }
  // Hands the model back and deletes the frames. True.
  virtual bool ClearModel();
  void UpdateFrames();

  ModelResource* model = nullptr;
  Frame* frameRoot = nullptr;
};
