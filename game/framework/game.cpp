#include "game/framework/game.h"

#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/xam.h"

namespace {
// Set by the constructor; cleared by the destructor so that nothing reads a dead application.
Application* g_application = nullptr;
}  // namespace

Game* GetGame() { return g_application != nullptr ? g_application->game() : nullptr; }

Game::~Game() {
  if (engine_ != nullptr) {
    engine_->Destroy();
    GameDelete(engine_);
    engine_ = nullptr;
  }
}

void Game::Init() {
  engine_ = CreateEngine();
  if (engine_ != nullptr) engine_->Init();
}

void Game::Frame() {
  if (engine_ != nullptr) engine_->Frame();
}

void Game::OnButton(bool is_down, int code) {
  if (engine_ == nullptr) return;
  if (is_down) engine_->OnButtonDown(code);
  else engine_->OnButtonUp(code);
}

Application::Application() { g_application = this; }

Application::~Application() {
  if (game_ != nullptr) {
    GameDelete(game_);
    game_ = nullptr;
  }
  if (g_application == this) g_application = nullptr;
}

bool Application::Init() {
  game_ = GameNew<Game>(this);
  if (game_ == nullptr) {
    DbgPrint("Application: out of memory creating the game; the title ends");
    return false;
  }
  game_->Init();
  if (game_->engine() == nullptr) {
    DbgPrint("Application: out of memory creating the engine; the title ends");
    return false;
  }
  return true;
}

void Application::Run() {
  if (game_ == nullptr) return;
  while (!quit_flag_) {
    game_->Frame();
    // The window's close button and interrupts end the loop as the front end's exit does.
    if (game_->exit_flag() || XamTitleExitRequested()) quit_flag_ = true;
  }
}
