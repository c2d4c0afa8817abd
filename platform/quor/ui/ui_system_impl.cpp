/*
 * Runs the UI a frame at a time: Frame takes window or test input, turns queued keys into key
 * state and listener events, lets dialogs draw with ImGui, then either presents the result through
 * OpenGL or, headless, reads the drawn text back for UIControl. In window mode Frame does nothing
 * until Start has succeeded, and Stop closes the dialogs while their ImGui context still exists.
 * Impl holds the shared state: one mutex guards queued keys and mouse, another the new dialogs,
 * and the listener list has its own. Dialogs and listeners are called with none of these locks
 * held, so they may show dialogs or change registrations.
 */
#include "platform/quor/ui/ui_system_impl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/quor/log.h"
#include "platform/quor/title_state.h"
#include "platform/quor/ui/title_image.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"

namespace quor::ui {
namespace {

// When the X display goes away, Xlib ends the process with exit(), whose static destructors would run
// while the title's thread still uses what they destroy. This handler ends the title first, then the
// process without running them.
int DisplayLost(void* /*display*/) {
  log::Write("ui", log::kError, "The display went away: ending the title.");
  app::RequestTitleExit(1);
  // The wait polls every 10 ms and gives up after 5 seconds, so a title that does not end cannot
  // keep the process alive. The steady clock keeps the limit right if the system time changes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!app::TitleEnded() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // _Exit does not flush stdio buffers, so output still held in them would be lost without this.
  std::fflush(nullptr);
  std::_Exit(1);
}

// SDL loads Xlib itself; its handler is set through the library SDL loaded.
void CatchDisplayLoss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so the handler is
  // never set on a copy that SDL does not use.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")); set != nullptr) set(&DisplayLost);
  // This drops only the reference taken above; SDL's own reference keeps the library and the
  // handler in place.
  dlclose(xlib);
}

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
// Larger sizes in the configuration file are taken as mistakes, not as window sizes.
constexpr int kMaxWindowSide = 16384;

struct KeyInput {
  // One of the numbers from ui_keys.h. It must be valid before it is queued, because ProcessKeys
  // uses it as an array index unchecked.
  int key = 0;
  bool down = true;
  bool repeat = false;
  uint8_t modifiers = 0;
};

// Derives the modifier bits from the keys that are down, either side counting: left Ctrl with
// right Alt gives 1 | 4 = 5.
uint8_t HeldModifierBits(const keys::detail::FrameKeyState& state) {
  auto held = [&](int key) { return state.down[key - keys::kFirst]; };
  uint8_t bits = 0;
  if (held(keys::kLeftCtrl) || held(keys::kRightCtrl)) bits |= keys::kModCtrl;
  if (held(keys::kLeftShift) || held(keys::kRightShift)) bits |= keys::kModShift;
  if (held(keys::kLeftAlt) || held(keys::kRightAlt)) bits |= keys::kModAlt;
  return bits;
}

// Key events carry the generic Shift, Ctrl and Alt numbers, as the desktop's key messages do.
uint32_t EventKeyCode(int key) {
  switch (key) {
    // Both sides share one number, so a listener cannot tell left from right. IsVirtualKeyDown and
    // VirtualKeyPresses treat these three numbers the same way.
    case keys::kLeftShift: case keys::kRightShift: return 0x10;
    case keys::kLeftCtrl: case keys::kRightCtrl: return 0x11;
    case keys::kLeftAlt: case keys::kRightAlt: return 0x12;
    default: return keys::VirtualKeyOf(key);
  }
}

uint8_t ModifiersFromSdl(Uint16 mod) {
  uint8_t bits = 0;
  if (mod & KMOD_CTRL) bits |= keys::kModCtrl;
  if (mod & KMOD_SHIFT) bits |= keys::kModShift;
  if (mod & KMOD_ALT) bits |= keys::kModAlt;
  return bits;
}

// Works from the keycode, which follows the keyboard layout, not from the physical position.
// Returns 0 for a key the UI has no number for, and PollWindowEvents drops those.
int KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return keys::kA + int(code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return keys::k0 + int(code - SDLK_0);
  if (code >= SDLK_F1 && code <= SDLK_F12) return keys::kF1 + int(code - SDLK_F1);
  // SDL's codes for F13 to F24 do not follow on from F12, so they need their own range. F15 gives
  // 572 + 12 + 2 = 586.
  if (code >= SDLK_F13 && code <= SDLK_F24) return keys::Function(13) + int(code - SDLK_F13);
  // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so 0 is handled in the switch. Keypad 3
  // gives 612 + 1 + 2 = 615.
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return keys::kKeypad0 + 1 + int(code - SDLK_KP_1);
  switch (code) {
    case SDLK_TAB: return keys::kTab;
    case SDLK_LEFT: return keys::kLeftArrow;
    case SDLK_RIGHT: return keys::kRightArrow;
    case SDLK_UP: return keys::kUpArrow;
    case SDLK_DOWN: return keys::kDownArrow;
    case SDLK_PAGEUP: return keys::kPageUp;
    case SDLK_PAGEDOWN: return keys::kPageDown;
    case SDLK_HOME: return keys::kHome;
    case SDLK_END: return keys::kEnd;
    case SDLK_INSERT: return keys::kInsert;
    case SDLK_DELETE: return keys::kDelete;
    case SDLK_BACKSPACE: return keys::kBackspace;
    case SDLK_SPACE: return keys::kSpace;
    case SDLK_RETURN: return keys::kEnter;
    case SDLK_ESCAPE: return keys::kEscape;
    case SDLK_LCTRL: return keys::kLeftCtrl;
    case SDLK_LSHIFT: return keys::kLeftShift;
    case SDLK_LALT: return keys::kLeftAlt;
    case SDLK_LGUI: return keys::kLeftSuper;
    case SDLK_RCTRL: return keys::kRightCtrl;
    case SDLK_RSHIFT: return keys::kRightShift;
    case SDLK_RALT: return keys::kRightAlt;
    case SDLK_RGUI: return keys::kRightSuper;
    case SDLK_APPLICATION: return keys::kMenu;
    case SDLK_QUOTE: return keys::kApostrophe;
    case SDLK_COMMA: return keys::kComma;
    case SDLK_MINUS: return keys::kMinus;
    case SDLK_PERIOD: return keys::kPeriod;
    case SDLK_SLASH: return keys::kSlash;
    case SDLK_SEMICOLON: return keys::kSemicolon;
    case SDLK_EQUALS: return keys::kEqual;
    case SDLK_LEFTBRACKET: return keys::kLeftBracket;
    case SDLK_BACKSLASH: return keys::kBackslash;
    case SDLK_RIGHTBRACKET: return keys::kRightBracket;
    case SDLK_BACKQUOTE: return keys::kGraveAccent;
    case SDLK_CAPSLOCK: return keys::kCapsLock;
    case SDLK_SCROLLLOCK: return keys::kScrollLock;
    case SDLK_NUMLOCKCLEAR: return keys::kNumLock;
    case SDLK_PRINTSCREEN: return keys::kPrintScreen;
    case SDLK_PAUSE: return keys::kPause;
    case SDLK_KP_0: return keys::kKeypad0;
    case SDLK_KP_PERIOD: return keys::kKeypadDecimal;
    case SDLK_KP_DIVIDE: return keys::kKeypadDivide;
    case SDLK_KP_MULTIPLY: return keys::kKeypadMultiply;
    case SDLK_KP_MINUS: return keys::kKeypadSubtract;
    case SDLK_KP_PLUS: return keys::kKeypadAdd;
    case SDLK_KP_ENTER: return keys::kKeypadEnter;
    case SDLK_KP_EQUALS: return keys::kKeypadEqual;
    default: return 0;
  }
}

// Listeners live apart from the system so a registration guard that outlives it stays harmless.
struct ListenerList {
  std::mutex mutex;
  // Ids are never reused, so a guard or a delivery in progress cannot mistake a newer registration
  // for its own, even when the same listener is registered twice.
  uint64_t next_id = 1;
  std::vector<std::pair<uint64_t, IUIEventListener*>> entries;

  // Takes the lock itself and releases it on return, so the caller must not hold the mutex, which
  // is not recursive.
  bool Contains(uint64_t id) {
    std::lock_guard lock(mutex);
    return std::any_of(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
  }
};

}  // namespace

struct UISystem::Impl {
  SettingsRegistry& registry;
  UIBackend backend;
  bool available = false;
  std::shared_ptr<ListenerList> listeners = std::make_shared<ListenerList>();

  // Dialogs being drawn, in drawing order. ShowDialog never touches this list; new ones wait in
  // pending_dialogs until DrawDialogs takes them over, so the list does not grow while it is being
  // walked.
  std::vector<std::unique_ptr<IDialog>> dialogs;
  std::mutex pending_mutex;
  std::vector<std::unique_ptr<IDialog>> pending_dialogs;

  ImGuiContext* context = nullptr;
  keys::detail::FrameKeyState key_state;
  // Modifiers of the latest key event, kept across frames until another key event replaces them.
  uint8_t event_modifiers = 0;
  // A copy of key_state.down that can be read without a lock. ProcessKeys writes it, so it changes
  // only when a frame runs, not when a key is queued.
  std::array<std::atomic<bool>, keys::kCount> held{};
  // How often each key went down (repeats not counted): a press let go before a reader looked is still seen.
  std::array<std::atomic<uint32_t>, keys::kCount> presses{};

  std::mutex input_mutex;
  std::vector<KeyInput> queued_keys;
  float mouse_x = -1, mouse_y = -1;
  bool mouse_down = false;

  std::vector<DrawnText> drawn_texts;
  // Finds a glyph by the top left corner of its place in the font texture. The pointers go into
  // the font's own glyph array, so the font must not be rebuilt while the map is in use.
  std::map<std::pair<float, float>, const ImFontGlyph*> glyphs_by_uv;

  SDL_Window* window = nullptr;
  SDL_GLContext gl_context = nullptr;
  bool sdl_started = false;
  // The settings last acted on, which ApplyWindowSettings compares with the registry so that SDL
  // is called only on a change.
  bool applied_fullscreen = false;
  int applied_width = 0, applied_height = 0;

  Impl(SettingsRegistry& r, UIBackend b) : registry(r), backend(b) {}

  int WindowWidth() const {
    // Read from the registry on each call, so a change counts at once. The range is checked before
    // narrowing to int; 20000, for instance, is over the limit and counts as 0, not set.
    const long long value = registry.GetInt("ui.window_width", 0);
    return value > 0 && value <= kMaxWindowSide ? int(value) : 0;
  }
  int WindowHeight() const {
    const long long value = registry.GetInt("ui.window_height", 0);
    return value > 0 && value <= kMaxWindowSide ? int(value) : 0;
  }
  bool Fullscreen() const { return registry.GetBool("ui.fullscreen", false); }

  void CreateContext() {
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window layout is not kept between runs
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
  }

  void DestroyContext() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    ImGui::DestroyContext(context);
    context = nullptr;
  }

  void BuildHeadlessFont() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels also builds the atlas, adding ImGui's default font when there is none,
    // so Fonts[0] exists from here on.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // Nothing is uploaded to a graphics card in this mode, so the atlas just carries 1 as its
    // texture id.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t{1}));
    ImFont* font = io.Fonts->Fonts[0];
    for (const ImFontGlyph& glyph : font->Glyphs)
      if (glyph.Visible) glyphs_by_uv[{glyph.U0, glyph.V0}] = &glyph;
  }

  bool StartWindow();
  void StopWindow();
  void ApplyWindowSettings();
  bool PollWindowEvents();
  void ProcessKeys();
  void DrawDialogs();
  void CaptureTexts();
};

// The display the environment names, for messages.
static std::string NamedDisplay() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "";
}

// Opens the window, its OpenGL context and the ImGui context, in that order because each needs the
// one before. On failure it logs, undoes what was done and returns false, which leaves Start free
// to try again.
bool UISystem::Impl::StartWindow() {
  // Only the display servers the environment names: SDL would otherwise fall back to a window
  // drawn off screen, which nobody sees. A driver the player chose stays theirs.
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); !chosen || !*chosen) {
    std::string drivers;
    if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11) drivers = "x11";
    // With both displays named the list is "wayland,x11", and SDL tries the entries in that order.
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
      drivers = drivers.empty() ? "wayland" : "wayland," + drivers;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    log::Write("ui", log::kError, "No window can be opened on the display \"{}\" ({}); the program runs without a window.",
               NamedDisplay(), SDL_GetError());
    return false;
  }
  // Set only after SDL_Init succeeds, so StopWindow shuts down video exactly when it was started.
  sdl_started = true;
  CatchDisplayLoss();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  applied_fullscreen = Fullscreen();
  applied_width = WindowWidth();
  applied_height = WindowHeight();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (applied_fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Each side falls back by itself: a width of 1600 with no height set opens 1600 by 720.
  window = SDL_CreateWindow("Orvandel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            applied_width ? applied_width : kDefaultWidth,
                            applied_height ? applied_height : kDefaultHeight, flags);
  if (!window) {
    log::Write("ui", log::kError, "Could not open the window ({}); the program runs without a window.", SDL_GetError());
    StopWindow();
    return false;
  }
  gl_context = SDL_GL_CreateContext(window);
  if (!gl_context) {
    log::Write("ui", log::kError, "Could not create the OpenGL context ({}); the program runs without a window.", SDL_GetError());
    StopWindow();
    return false;
  }
  SDL_GL_MakeCurrent(window, gl_context);
  SDL_GL_SetSwapInterval(1);
  CreateContext();
  ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
  ImGui_ImplOpenGL3_Init("#version 130");
  SetTitleImageShown(true);
  return true;
}

// Takes the window down in reverse order of StartWindow. Each step checks that its part exists and
// clears it afterwards, so this works on a half-opened window and when called again, as the
// destructor does after Stop.
void UISystem::Impl::StopWindow() {
  SetTitleImageShown(false);
  if (gl_context) {
    // The painter and the ImGui OpenGL back end are both told to finish while the GL context is
    // current and still alive; deleting it first would leave them no context to release their
    // objects in.
    SDL_GL_MakeCurrent(window, gl_context);
    if (TitlePainter* painter = GetTitlePainter()) painter->ContextEnding();
  }
  if (context) {
    ImGui::SetCurrentContext(context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    DestroyContext();
  }
  if (gl_context) SDL_GL_DeleteContext(gl_context);
  gl_context = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  if (sdl_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl_started = false;
}

// The window follows the display settings as the player changes them.
void UISystem::Impl::ApplyWindowSettings() {
  const bool fullscreen = Fullscreen();
  const int width = WindowWidth(), height = WindowHeight();
  if (fullscreen != applied_fullscreen) {
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    applied_fullscreen = fullscreen;
  }
  // While full screen, a new size is not recorded as applied. The difference remains, and the
  // window is resized on the first frame after full screen is left.
  if (!fullscreen && (width != applied_width || height != applied_height)) {
    // Resizing needs both sides. With one of them 0 the window keeps its size, but the values are
    // still recorded so the test does not repeat every frame.
    if (width && height) SDL_SetWindowSize(window, width, height);
    applied_width = width;
    applied_height = height;
  }
}

// Empties SDL's event queue, giving each event to ImGui and also queuing known keys for
// ProcessKeys. Returns false once closing was asked for, though the remaining events are still
// handled.
bool UISystem::Impl::PollWindowEvents() {
  bool open = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const int key = KeyFromSdl(event.key.keysym.sym)) {
          std::lock_guard lock(input_mutex);
          queued_keys.push_back(KeyInput{key, event.type == SDL_KEYDOWN, event.key.repeat != 0,
                                         ModifiersFromSdl(event.key.keysym.mod)});
        }
        break;
      default:
        break;
    }
  }
  return open;
}

// Applies the queued keys in order, telling the listeners about each one, then sets the modifiers
// for the frame. It runs before ImGui::NewFrame so that the flags written to ImGui's IO count for
// the same frame.
void UISystem::Impl::ProcessKeys() {
  std::vector<KeyInput> inputs;
  {
    std::lock_guard lock(input_mutex);
    // Taking the whole queue at once keeps the lock short. Keys queued by a listener during
    // delivery wait for the next frame.
    inputs.swap(queued_keys);
  }
  std::fill(std::begin(key_state.pressed), std::end(key_state.pressed), false);
  for (const KeyInput& input : inputs) {
    const int index = input.key - keys::kFirst;
    // A press counts only when the key was up. A key that goes down and up within one frame ends
    // with down false but pressed true, so dialogs still see the tap.
    if (input.down && !input.repeat && !key_state.down[index]) {
      key_state.pressed[index] = true;
      presses[index].fetch_add(1, std::memory_order_relaxed);
    }
    key_state.down[index] = input.down;
    held[index].store(input.down, std::memory_order_relaxed);
    event_modifiers = input.modifiers;

    UIEvent event;
    event.kind = input.down ? kUIEventKeyDown : kUIEventKeyUp;
    event.flags = input.repeat ? 1 : 0;
    event.key_code = EventKeyCode(input.key);
    std::vector<std::pair<uint64_t, IUIEventListener*>> targets;
    {
      std::lock_guard lock(listeners->mutex);
      // Delivery walks a copy made for each key, so listeners may register or unregister from
      // inside OnUIEvent without a deadlock or a broken iteration. One added during delivery first
      // hears the next key.
      targets = listeners->entries;
    }
    for (const auto& [id, listener] : targets) {
      // A listener may end another's registration while the event is delivered.
      if (listeners->Contains(id)) listener->OnUIEvent(event);
    }
  }
  // The two sources are joined because test input can state a modifier without its key being down,
  // while a held modifier key counts even if the last event did not mention it.
  key_state.modifiers = event_modifiers | HeldModifierBits(key_state);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = key_state.modifiers & keys::kModCtrl;
  io.KeyShift = key_state.modifiers & keys::kModShift;
  io.KeyAlt = key_state.modifiers & keys::kModAlt;
}

void UISystem::Impl::DrawDialogs() {
  {
    std::lock_guard lock(pending_mutex);
    // A dialog shown from inside another's Draw or OnClosed lands in the pending list and is first
    // drawn in the next frame.
    for (auto& dialog : pending_dialogs) dialogs.push_back(std::move(dialog));
    pending_dialogs.clear();
  }
  keys::detail::SetFrameKeyState(&key_state);
  std::vector<size_t> closed;
  for (size_t i = 0; i < dialogs.size(); ++i)
    if (!dialogs[i]->Draw()) closed.push_back(i);
  keys::detail::SetFrameKeyState(nullptr);
  // Erasing from the back keeps the remaining indices right: with 1 and 3 closed, removing 1 first
  // would move dialog 3 to index 2.
  for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
    // The dialog leaves the list before OnClosed runs and is destroyed at the end of this pass, so
    // the callback already sees a list without it.
    std::unique_ptr<IDialog> dialog = std::move(dialogs[*it]);
    dialogs.erase(dialogs.begin() + std::ptrdiff_t(*it));
    dialog->OnClosed();
  }
}

// Reads the glyph quads of the frame back into text runs. A glyph's quad starts at the pen
// position plus the glyph's offset, so runs are joined where the pen carries on exactly, with
// the spaces (which draw nothing) counted back in.
void UISystem::Impl::CaptureTexts() {
  drawn_texts.clear();
  ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
  const float space_advance = space ? space->AdvanceX : font->FallbackAdvanceX;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    const std::string owner = list->_OwnerName ? list->_OwnerName : "";
    DrawnText run;
    float next_pen = 0, baseline = 0;
    bool open_run = false;
    auto flush = [&] {
      if (open_run && !run.text.empty()) drawn_texts.push_back(run);
      open_run = false;
    };
    const ImDrawVert* v = list->VtxBuffer.Data;
    const int count = list->VtxBuffer.Size;
    // A glyph is four vertices, with corner 0 top left and corner 2 bottom right. Where no glyph
    // matches, the search moves on by a single vertex, because other shapes in the list need not
    // come in fours.
    for (int i = 0; i + 3 < count;) {
      auto found = glyphs_by_uv.find({v[i].uv.x, v[i].uv.y});
      if (found == glyphs_by_uv.end() || v[i + 2].uv.x != found->second->U1 ||
          v[i + 2].uv.y != found->second->V1) {
        ++i;
        continue;
      }
      const ImFontGlyph& glyph = *found->second;
      // Undoing the glyph's own offset gives the pen position and line top, which are comparable
      // between letters of different shape.
      const float pen = v[i].pos.x - glyph.X0;
      const float top = v[i].pos.y - glyph.Y0;
      const float alpha = float((v[i].col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
      bool joined = false;
      if (open_run && std::fabs(top - baseline) < 0.01f) {
        // With the next pen at 100 and a space 7 wide, a glyph at pen 114 joins after two spaces.
        // A gap of more than four spaces, or one that is not a whole number of them, starts a new
        // run.
        for (int spaces = 0; spaces <= 4 && !joined; ++spaces) {
          if (std::fabs(pen - (next_pen + float(spaces) * space_advance)) < 0.01f) {
            run.text.append(size_t(spaces), ' ');
            joined = true;
          }
        }
      }
      if (!joined) {
        flush();
        run = DrawnText{};
        run.window = owner;
        run.x0 = v[i].pos.x;
        run.y0 = v[i].pos.y;
        run.x1 = v[i + 2].pos.x;
        run.y1 = v[i + 2].pos.y;
        // Taken from the first glyph and kept for the whole run; an alpha byte of 128 gives about
        // 0.5.
        run.alpha = alpha;
        baseline = top;
        open_run = true;
      }
      run.text += char(glyph.Codepoint);
      run.x0 = std::min(run.x0, v[i].pos.x);
      run.y0 = std::min(run.y0, v[i].pos.y);
      run.x1 = std::max(run.x1, v[i + 2].pos.x);
      run.y1 = std::max(run.y1, v[i + 2].pos.y);
      next_pen = pen + glyph.AdvanceX;
      i += 4;
    }
    // The run state is set up anew for each draw list, so text never joins across lists and the
    // last run must be stored here.
    flush();
  }
}

// A variable that is set but empty counts as absent. StartWindow applies the same test when it
// picks the drivers.
UIBackend ChooseUIBackend() {
  auto present = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return present("DISPLAY") || present("WAYLAND_DISPLAY") ? UIBackend::kWindow : UIBackend::kNone;
}

void DeclareUISettings(SettingsRegistry& registry) {
  registry.Declare("ui.fullscreen", SettingKind::kBool, "true", "Show the game full screen");
  registry.Declare("ui.window_width", SettingKind::kInt, "0", "Window width (0: automatic)", {0, kMaxWindowSide});
  registry.Declare("ui.window_height", SettingKind::kInt, "0", "Window height (0: automatic)", {0, kMaxWindowSide});
}

UISystem::UISystem(SettingsRegistry& registry, UIBackend backend)
    : impl_(std::make_unique<Impl>(registry, backend)) {
  if (backend == UIBackend::kHeadless) {
    // Creating a context makes it current, so the caller's is put back afterwards; Frame selects
    // its own each time.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    impl_->CreateContext();
    impl_->BuildHeadlessFont();
    ImGui::SetCurrentContext(previous);
    impl_->available = true;
  }
}

// Dialogs still present are destroyed without OnClosed, which only Stop and a finished Draw call.
// They go first, while the ImGui context is still there.
UISystem::~UISystem() {
  impl_->dialogs.clear();
  impl_->pending_dialogs.clear();
  if (impl_->backend == UIBackend::kWindow) impl_->StopWindow();
  impl_->DestroyContext();
  std::lock_guard lock(impl_->listeners->mutex);
  impl_->listeners->entries.clear();
}

// A window that failed to open is tried again on the next call, and one already open is left
// alone.
bool UISystem::Start() {
  switch (impl_->backend) {
    case UIBackend::kNone:
      return false;
    case UIBackend::kHeadless:
      return impl_->available;
    case UIBackend::kWindow:
      if (!impl_->available) impl_->available = impl_->StartWindow();
      return impl_->available;
  }
  return false;
}

// Returns false when the system is not available or the window was asked to close; in the second
// case the frame is still drawn in full. The order matters: input, then ImGui::NewFrame, then
// dialogs, then Render, whose result the last part shows or captures.
bool UISystem::Frame() {
  Impl& impl = *impl_;
  if (!impl.available) return false;
  ImGui::SetCurrentContext(impl.context);
  ImGuiIO& io = ImGui::GetIO();
  bool open = true;
  if (impl.backend == UIBackend::kWindow) {
    open = impl.PollWindowEvents();
    impl.ApplyWindowSettings();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
  } else {
    const int width = impl.WindowWidth(), height = impl.WindowHeight();
    // The size is used only when both sides are set: 1600 with no height gives 1280 by 720.
    io.DisplaySize = ImVec2(float(width && height ? width : kDefaultWidth),
                            float(width && height ? height : kDefaultHeight));
    io.DeltaTime = 1.0f / 60.0f;
    // The lock ends with this branch. ProcessKeys takes the same mutex next and would deadlock if
    // it were still held.
    std::lock_guard lock(impl.input_mutex);
    io.MousePos = ImVec2(impl.mouse_x, impl.mouse_y);
    io.MouseDown[0] = impl.mouse_down;
  }
  impl.ProcessKeys();
  ImGui::NewFrame();
  impl.DrawDialogs();
  ImGui::Render();
  if (impl.backend == UIBackend::kWindow) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl.window, &w, &h);
    glViewport(0, 0, w, h);
    // The title's picture under the dialogs; black without one.
    TitlePainter* painter = GetTitlePainter();
    if (!painter || !painter->Paint(w, h)) {
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(impl.window);
  } else {
    impl.CaptureTexts();
  }
  return open;
}

// Closes the dialogs in order, including those not yet drawn, and then the window. Start can open
// a window again afterwards, and the headless back end stays available.
void UISystem::Stop() {
  Impl& impl = *impl_;
  std::vector<std::unique_ptr<IDialog>> closing;
  {
    std::lock_guard lock(impl.pending_mutex);
    for (auto& dialog : impl.pending_dialogs) impl.dialogs.push_back(std::move(dialog));
    impl.pending_dialogs.clear();
  }
  // The dialogs are moved out before the callbacks run, and are destroyed before StopWindow
  // removes the contexts they may use.
  closing.swap(impl.dialogs);
  for (auto& dialog : closing) dialog->OnClosed();
  closing.clear();
  if (impl.backend == UIBackend::kWindow) {
    impl.StopWindow();
    impl.available = false;
  }
}

bool UISystem::IsAvailable() const { return impl_->available; }

// The listener is kept as a plain pointer, so it must live at least as long as its guard. The
// guard removes the entry by id and holds the list weakly, so it does nothing once the system is
// gone.
ScopeGuard UISystem::RegisterListener(IUIEventListener& listener) {
  std::shared_ptr<ListenerList> list = impl_->listeners;
  uint64_t id = 0;
  {
    std::lock_guard lock(list->mutex);
    id = list->next_id++;
    list->entries.emplace_back(id, &listener);
  }
  // Called after the lock is released, so the listener may register others from here.
  listener.OnUIAttached();
  std::weak_ptr<ListenerList> weak = list;
  return ScopeGuard([weak, id] {
    if (auto alive = weak.lock()) {
      std::lock_guard lock(alive->mutex);
      std::erase_if(alive->entries, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

// A null dialog is ignored. Only the pending list is touched, under its lock, so this does not
// depend on whether a frame is being drawn.
void UISystem::ShowDialog(std::unique_ptr<IDialog> dialog) {
  if (!dialog) return;
  std::lock_guard lock(impl_->pending_mutex);
  impl_->pending_dialogs.push_back(std::move(dialog));
}

bool UISystem::GetFullscreen() const { return impl_->Fullscreen(); }
int UISystem::GetWindowWidth() const { return impl_->WindowWidth(); }
int UISystem::GetWindowHeight() const { return impl_->WindowHeight(); }
UIBackend UISystem::backend() const { return impl_->backend; }

bool UISystem::IsVirtualKeyDown(uint32_t virtual_key) const {
  auto held = [this](int key) { return impl_->held[key - keys::kFirst].load(std::memory_order_relaxed); };
  switch (virtual_key) {
    case 0x10: return held(keys::kLeftShift) || held(keys::kRightShift);
    case 0x11: return held(keys::kLeftCtrl) || held(keys::kRightCtrl);
    case 0x12: return held(keys::kLeftAlt) || held(keys::kRightAlt);
    default: break;
  }
  // All keys are searched, so if several share the number, one held is enough.
  for (int key = keys::kFirst; key <= keys::kLast; ++key)
    if (keys::VirtualKeyOf(key) == virtual_key && held(key)) return true;
  return false;
}

// A running total since the system was created. A reader that keeps an earlier value sees from the
// difference how many presses came since, even if the key is up again.
uint32_t UISystem::VirtualKeyPresses(uint32_t virtual_key) const {
  auto presses = [this](int key) { return impl_->presses[key - keys::kFirst].load(std::memory_order_relaxed); };
  switch (virtual_key) {
    case 0x10: return presses(keys::kLeftShift) + presses(keys::kRightShift);
    case 0x11: return presses(keys::kLeftCtrl) + presses(keys::kRightCtrl);
    case 0x12: return presses(keys::kLeftAlt) + presses(keys::kRightAlt);
    default: break;
  }
  uint32_t count = 0;
  for (int key = keys::kFirst; key <= keys::kLast; ++key)
    if (keys::VirtualKeyOf(key) == virtual_key) count += presses(key);
  return count;
}

// Test control.

void UIControl::KeyDown(int key, uint8_t modifiers, bool repeat) {
  // An unknown key is dropped because it would index outside the state arrays: 511 would become
  // -1.
  if (!keys::IsValidKey(key)) return;
  std::lock_guard lock(ui_.impl_->input_mutex);
  ui_.impl_->queued_keys.push_back(KeyInput{key, true, repeat, modifiers});
}

void UIControl::KeyUp(int key, uint8_t modifiers) {
  if (!keys::IsValidKey(key)) return;
  std::lock_guard lock(ui_.impl_->input_mutex);
  ui_.impl_->queued_keys.push_back(KeyInput{key, false, false, modifiers});
}

// Both halves are queued together, so a single frame afterwards sees the whole tap: pressed, but
// no longer down.
void UIControl::Tap(int key, uint8_t modifiers) {
  KeyDown(key, modifiers);
  KeyUp(key, modifiers);
}

// Only the headless branch of Frame reads these values; with a window the mouse comes from SDL.
void UIControl::SetMouse(float x, float y, bool button_down) {
  std::lock_guard lock(ui_.impl_->input_mutex);
  ui_.impl_->mouse_x = x;
  ui_.impl_->mouse_y = y;
  ui_.impl_->mouse_down = button_down;
}

bool UIControl::RunFrame() { return ui_.Frame(); }

// Uses three frames, for hover, press and release, since ImGui notices a click by the button
// changing between frames. RunFrame stands first in each condition so that it runs even after an
// earlier frame returned false.
bool UIControl::Click(float x, float y) {
  SetMouse(x, y, false);
  bool open = RunFrame();
  SetMouse(x, y, true);
  open = RunFrame() && open;
  SetMouse(x, y, false);
  return RunFrame() && open;
}

// Looks in the texts of the last headless frame, so one must have run since the text appeared. The
// result says only that the text was found, not what the click did.
bool UIControl::ClickText(std::string_view text) {
  auto found = FindText(text);
  if (!found) return false;
  Click(found->center_x(), found->center_y());
  return true;
}

// The next headless frame rewrites this list, so keep a copy to compare frames. FindText already
// returns a copy and wants the whole run to match, not a part of it.
const std::vector<DrawnText>& UIControl::DrawnTexts() const { return ui_.impl_->drawn_texts; }

std::optional<DrawnText> UIControl::FindText(std::string_view text) const {
  for (const DrawnText& drawn : ui_.impl_->drawn_texts)
    if (drawn.text == text) return drawn;
  return std::nullopt;
}

size_t UIControl::DialogCount() const {
  // Dialogs shown but not yet drawn are counted too, so the number rises as soon as ShowDialog
  // returns.
  std::lock_guard lock(ui_.impl_->pending_mutex);
  return ui_.impl_->dialogs.size() + ui_.impl_->pending_dialogs.size();
}

size_t UIControl::ListenerCount() const {
  std::lock_guard lock(ui_.impl_->listeners->mutex);
  return ui_.impl_->listeners->entries.size();
}

int UIControl::WindowWidth() const {
  // The size SDL reports for the real window, not the setting; 0 when no window is open.
  int w = 0, h = 0;
  if (ui_.impl_->window) SDL_GetWindowSize(ui_.impl_->window, &w, &h);
  return w;
}

int UIControl::WindowHeight() const {
  int w = 0, h = 0;
  if (ui_.impl_->window) SDL_GetWindowSize(ui_.impl_->window, &w, &h);
  return h;
}

bool UIControl::WindowFullscreen() const {
  return ui_.impl_->window && (SDL_GetWindowFlags(ui_.impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace quor::ui
