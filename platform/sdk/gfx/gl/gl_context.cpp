/*
 * Opens one EGL display for the whole process and makes OpenGL core contexts on it that need no
 * surface. Create takes the display from OpenDisplay, checks what it supports, then asks for
 * context versions from newest to oldest. A new context is not yet current: MakeCurrent has to be
 * called on the thread that will issue GL calls, and Release there before another thread can take
 * it.
 */
#include "platform/sdk/gfx/gl/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <mutex>

namespace gfx::gl {
namespace {

// Matches whole names only, bounded by spaces or the ends of the list, so a name that merely
// begins a longer one does not count. A null list, as EGL gives when the query fails, holds
// nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// The display is made once per process and kept: terminating it while another device's context lives
// would pull the context away.
EGLDisplay OpenDisplay(std::string* why) {
  // The outcome is kept as well as the display: after a failure, later calls get the same reason
  // and no new attempt.
  static std::once_flag once;
  static EGLDisplay display = EGL_NO_DISPLAY;
  static std::string reason;
  std::call_once(once, [] {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless"))
      display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // A display that does not initialise is dropped back to EGL_NO_DISPLAY, which is what lets the
    // next route be tried.
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY && HasExtension(client, "EGL_EXT_platform_device")) {
      EGLDeviceEXT devices[8];
      EGLint count = 0;
      if (eglQueryDevicesEXT(8, devices, &count) && count > 0) {
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
        if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
      }
    }
    if (display == EGL_NO_DISPLAY) {
      display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
    }
    if (display == EGL_NO_DISPLAY) reason = "no EGL display could be opened";
  });
  if (display == EGL_NO_DISPLAY) *why = reason;
  return display;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(std::string* why) {
  EGLDisplay display = OpenDisplay(why);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    *why = "the EGL display cannot make a context without a surface";
    return nullptr;
  }
  // The bound API decides what kind of context eglCreateContext makes; EGL starts each thread on
  // OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *why = "the EGL display has no OpenGL";
    return nullptr;
  }
  // A config is chosen only when the display cannot make a context without one.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found == 0) {
      *why = "the EGL display has no OpenGL configuration";
      return nullptr;
    }
  }
  EGLContext context = EGL_NO_CONTEXT;
  // The first version the driver accepts wins; 3.3 is the least the shaders' `#version 330` can
  // run on.
  for (const auto& [major, minor] : {std::pair{4, 5}, std::pair{4, 1}, std::pair{3, 3}}) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context != EGL_NO_CONTEXT) break;
  }
  if (context == EGL_NO_CONTEXT) {
    *why = "no OpenGL 3.3 core context could be made";
    return nullptr;
  }
  std::unique_ptr<GlContext> made(new GlContext);
  made->display_ = display;
  made->context_ = context;
  return made;
}

GlContext::~GlContext() {
  // EGL puts off destroying a context that is still current, so it is let go first.
  if (eglGetCurrentContext() == context_) Release();
  eglDestroyContext(display_, context_);
}

bool GlContext::MakeCurrent() {
  if (eglGetCurrentContext() == context_) return true;
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void GlContext::Release() {
  // Another context current on this thread is left alone.
  if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace gfx::gl
