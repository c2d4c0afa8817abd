#pragma once
// The screen manager the game creates everywhere: the general elements and the game's own, the game's
// command language and element conditions, and a background of particle systems in the renderer's shared
// particle engine, drawn with a camera of its own behind or over the screens.

#include <cstdint>

#include "game/states/frontend/screen_manager.h"

class CommandServices;
class ParticleEngine;
class ParticleSystem;
class Renderer;
struct ViewCamera;

class GameScreenManager : public ScreenManager {
 public:
  // The background holds at most this many systems: the file's count plus the copies of its last record
  // must fit the shared engine.
  static constexpr int32_t kCopiedSystems = 31;
  static constexpr int32_t kMaxFileSystems = 128 - kCopiedSystems;

  // With a renderer the background is built at once from the engine's renderer.
  explicit GameScreenManager(bool with_renderer = false);
  // The screens go first (waiting for a render thread that draws them), then the background.
  ~GameScreenManager() override;

  // Builds, or rebuilds, the background from the front-end particle file. Without the renderer's shared
  // engine there is no background.
  void Init(Renderer* renderer);
  void DrawBackground(Renderer* renderer);
  void DrawBackgroundOverlay(Renderer* renderer);

  void PlaceBackgroundEffect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void RestartBackground() override;
  void SetBackgroundEnabled(bool enabled) override { background_enabled_ = enabled; }
  // Before screens are destroyed: waits until no render thread draws them.
  void OnStackChange() override;
  // The general classes first, then the game's.
  Screen* CreateScreen(uint32_t type, Screen* parent) override;
  bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) override;
  // Disables the element when its press command cannot run now.
  void OnScreenLoaded(Screen* element) override;

  bool IsCommandAvailable(const uint32_t* words, int32_t count);
  bool IsFirstNoticeDue();
  bool IsSecondNoticeDue();

  // The services the commands use (the running engine's unless set); the manager does not own them.
  void set_services(CommandServices* services);
  CommandServices& services() const { return *services_; }

  ParticleEngine* shared_engine() const { return shared_; }
  ViewCamera* camera() const { return camera_; }
  int32_t system_capacity() const { return capacity_; }
  ParticleSystem* system(int i) const { return systems_[i]; }
  bool background_enabled() const { return background_enabled_; }

 private:
  void DestroyBackground();
  // One record of the particle file into a new system added to the shared engine; null after a fault.
  ParticleSystem* ReadSystem(MemoryStream& stream);
  void EndOfLevel();
  bool IsFile(uint32_t word, const char* name);

  ParticleEngine* shared_ = nullptr;  // the renderer's, not owned
  ViewCamera* camera_ = nullptr;
  int32_t capacity_ = 0;
  ParticleSystem** systems_ = nullptr;
  bool background_enabled_ = false;
  Renderer* renderer_ = nullptr;
  CommandServices* services_;
};

// Makes the level states' screen managers game screen managers: with the background for the states (a
// renderer given), without it for the in-game display; a held one rebuilds its background when its state
// is entered again, and the states draw the background before and over their contents.
void InstallGameScreenHooks();
