#pragma once
// The process chain made by main: the Application on main's stack runs the loop; the Game owns the
// Engine and receives the controller's button events.

class Application;
class Engine;

class Game {
 public:
  explicit Game(Application* application) : application_(application) {}
  // Destroys the engine (Engine::Destroy, then freed).
  virtual ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  virtual void Init();
  virtual void Frame();
  virtual void Unused() {}
  virtual void OnButton(bool is_down, int code);

  Application* application() const { return application_; }
  Engine* engine() const { return engine_; }
  bool exit_flag() const { return exit_flag_; }
  void set_exit_flag(bool exit) { exit_flag_ = exit; }

 private:
  Application* application_;
  bool exit_flag_ = false;
  Engine* engine_ = nullptr;
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // False (with a log line) when the game or its engine cannot be made.
  bool Init();
  void Run();

  Game* game() const { return game_; }
  bool quit_flag() const { return quit_flag_; }

 private:
  Game* game_ = nullptr;
  bool quit_flag_ = false;
};

// The application's game, or null before an Application exists.
Game* GetGame();
