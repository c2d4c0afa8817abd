#pragma once
// A drawable that follows one frame of an animated model.

class Drawable;
struct Frame;

struct FrameBinding {
  Frame* frame;  // none when the model has no frame of the bound name
  Drawable* target;
};

inline constexpr int kFrameBindingCapacity = 3;
