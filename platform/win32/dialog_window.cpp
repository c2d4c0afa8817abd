/*
 * Runs a modal dialog in an SDL window with its own OpenGL and ImGui contexts. RunDialogWindow
 * checks for a display, starts SDL video and opens a DialogWindow, then loops: take the events,
 * draw one frame through the caller's function, present it and fit the window's size. The loop
 * sleeps in SDL when no frame is due. DialogWindow's destructor undoes the set-up on each way out,
 * including an Open that failed half way.
 */
#include "platform/win32/dialog_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/win32/desktop.h"

namespace win32::detail {
namespace {

// The window, its GL context and the ImGui context, released in reverse order however the
// dialog ends.
struct DialogWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* context = nullptr;
  // Taken before Open makes its own context current, so that a caller already using ImGui gets its
  // context back.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // Set only once both backends are initialised; shutting down one that never started would fail.
  bool backends = false;

  ~DialogWindow() {
    if (context) {
      // The backend shutdowns work on the current context, so it must be this one, and they must
      // come before the context and the GL context go.
      ImGui::SetCurrentContext(context);
      if (backends) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
      }
      ImGui::DestroyContext(context);
    }
    ImGui::SetCurrentContext(previous);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    // Pairs with the SDL_InitSubSystem that succeeded just before this object was made.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const std::string& title, int width, int height, bool hidden) {
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!window) return false;
    gl = SDL_GL_CreateContext(window);
    if (!gl) return false;
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    context = ImGui::CreateContext();
    // CreateContext leaves an already current context in place, hence the explicit switch.
    ImGui::SetCurrentContext(context);
    // Keeps ImGui from writing a settings file.
    ImGui::GetIO().IniFilename = nullptr;
    // A blinking cursor would need a frame every half second.
    ImGui::GetIO().ConfigInputTextCursorBlink = false;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 130");
    backends = true;
    return true;
  }
};

}  // namespace

void BeginWholeDisplayWindow(const char* name) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  ImGui::Begin(name, nullptr, kFlags);
}

bool RunDialogWindow(const std::string& title, int width, int height, const std::function<bool()>& frame,
                     bool* closed, const std::function<DialogSize()>& fit) {
  *closed = false;
  if (!HasDisplay()) return false;
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  DialogWindow dialog;
  if (!dialog.Open(title, width, height, static_cast<bool>(fit))) return false;
  DialogSize size{width, height};
  // Without a fit function the window was created visible; with one it stays hidden until the
  // first frame has been measured.
  bool shown = !fit;
  // Dear ImGui shows the effect of an input a frame or two after it: that many frames follow each
  // event, then the loop sleeps until the next one.
  constexpr int kFramesAfterAnEvent = 3;
  int frames_due = kFramesAfterAnEvent;
  while (true) {
    SDL_Event event;
    bool have_event = SDL_PollEvent(&event) != 0;
    // Blocks only when nothing is queued and no frame is owed.
    if (!have_event && frames_due == 0) have_event = SDL_WaitEvent(&event) != 0;
    for (; have_event; have_event = SDL_PollEvent(&event) != 0) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        *closed = true;
        return true;
      }
      frames_due = kFramesAfterAnEvent;
    }
    // After one event the count goes from 3 to 2, 1 and 0 with a frame drawn each time; the next
    // pass then waits.
    if (frames_due > 0) --frames_due;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const bool open = frame();
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(dialog.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(dialog.window);
    if (!open) return true;
    if (fit) {
      const DialogSize wanted = fit();
      // Compared with the size last asked for, not the window's present one, so a resize by the
      // player stands until the fit changes. An unchanged fit must not get past this test, or the
      // frames it makes due would keep the loop from sleeping.
      if (wanted.width > 0 && wanted.height > 0 && !(wanted == size)) {
        size = wanted;
        SDL_SetWindowSize(dialog.window, size.width, size.height);
        SDL_SetWindowPosition(dialog.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        frames_due = kFramesAfterAnEvent;
      }
      if (!shown) {
        shown = true;
        SDL_ShowWindow(dialog.window);
      }
    }
  }
}

}  // namespace win32::detail
