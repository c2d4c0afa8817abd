#pragma once
// An OpenGL context of the drawing back end's own, made through EGL without any window or display
// (Mesa's surfaceless platform, else the first EGL device, else the default display): 3.3 core or later.
// It draws only into framebuffer objects; it is current on one thread at a time.

#include <memory>
#include <string>

namespace gfx::gl {

class GlContext {
 public:
  // Null, with the reason in `why`, when no context can be had.
  static std::unique_ptr<GlContext> Create(std::string* why);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes the context current on the calling thread; false when another thread holds it.
  bool MakeCurrent();
  // Lets the calling thread go of it.
  void Release();

 private:
  GlContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace gfx::gl
