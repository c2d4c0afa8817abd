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
  ImGuiContext* previous = ImGui::GetCurrentContext();
  bool backends = false;

  ~DialogWindow() {
    if (context) {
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
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(const std::string& title, int width, int height) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) return false;
    gl = SDL_GL_CreateContext(window);
    if (!gl) return false;
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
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
                     bool* closed) {
  *closed = false;
  if (!HasDisplay()) return false;
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  DialogWindow dialog;
  if (!dialog.Open(title, width, height)) return false;
  while (true) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        *closed = true;
        return true;
      }
    }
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
    SDL_Delay(15);  // no need for more frames than the eye sees
  }
}

}  // namespace win32::detail
