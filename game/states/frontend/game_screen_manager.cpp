#include "game/states/frontend/game_screen_manager.h"

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "game/render/view_camera.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"

namespace {

constexpr float kC = guest_data::kBackgroundEmissionValue;

ScreenManager* MakeLevelManager(Renderer* renderer) { return GameNew<GameScreenManager>(renderer != nullptr); }

// A manager the state was handed from elsewhere may be a plain one: it has no background.
void SetUpLevelManager(ScreenManager* manager, Renderer* renderer) {
  if (auto* game = dynamic_cast<GameScreenManager*>(manager)) game->Init(renderer);
}

void DrawLevelBackground(ScreenManager* manager, Renderer* renderer) {
  if (auto* game = dynamic_cast<GameScreenManager*>(manager)) game->DrawBackground(renderer);
}

void DrawLevelOverlay(ScreenManager* manager, Renderer* renderer) {
  if (auto* game = dynamic_cast<GameScreenManager*>(manager)) game->DrawBackgroundOverlay(renderer);
}

constexpr LevelScreenHooks kLevelHooks{&MakeLevelManager, &SetUpLevelManager, &DrawLevelBackground,
                                       &DrawLevelOverlay};

}  // namespace

void InstallGameScreenHooks() { SetLevelScreenHooks(&kLevelHooks); }

GameScreenManager::GameScreenManager(bool with_renderer) : services_(&DefaultCommandServices()) {
  // The top page's rate comes from its menu page.
  set_page_rate(&MenuPage::RateOf);
  if (with_renderer) Init(GetRenderer());
}

GameScreenManager::~GameScreenManager() {
  // Here, not in the base destructor, so that the wait for a drawing render thread still runs.
  PopAll();
  DestroyBackground();
}

void GameScreenManager::set_services(CommandServices* services) {
  services_ = services != nullptr ? services : &DefaultCommandServices();
}

void GameScreenManager::DestroyBackground() {
  delete camera_;
  camera_ = nullptr;
  if (shared_ != nullptr) shared_->Restart();
  shared_ = nullptr;
  for (int32_t i = 0; i < capacity_; ++i) delete systems_[i];
  delete[] systems_;
  systems_ = nullptr;
  capacity_ = 0;
}

ParticleSystem* GameScreenManager::ReadSystem(MemoryStream& stream) {
  auto* system = new ParticleSystem();
  if (!system->Read(renderer_, stream, shared_)) {
    delete system;
    return nullptr;
  }
  system->emissionScale = kC;
  // Three words the background does not use.
  uint32_t unused[3];
  if (stream.Read(unused, sizeof unused) != static_cast<int>(sizeof unused)) {
    QuitOnDataFault(stream.source_name(), "particle system \"%s\" is cut short", system->name.c_str());
    delete system;
    return nullptr;
  }
  shared_->RegisterSystem(system);
  return system;
}

void GameScreenManager::Init(Renderer* renderer) {
  DestroyBackground();
  renderer_ = renderer;
  if (renderer == nullptr || renderer->particleEngines[0] == nullptr) return;
  shared_ = renderer->particleEngines[0];
  shared_->Restart();
  shared_->origin = {kC, kC, kC};
  camera_ = new ViewCamera();
  camera_->Init();

  // A game without the file is told by its name, not by the id the name did not find.
  const int32_t file = GetArchiveManager()->FindFile(guest_data::kFrontEndParticleFileName);
  if (file < 0) {
    QuitOnDataFault(guest_data::kFrontEndParticleFileName, "the front end's background file is not in the archives");
    return;
  }
  MemoryStream stream = MemoryStream::OpenArchiveFile(file);
  uint8_t b[4] = {};
  if (stream.Read(b, 4) != 4) {
    QuitOnDataFault(stream.source_name(), "the background particle file has no system count");
    return;
  }
  const uint32_t count = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // A count of 0 gives no background (there is no last record to copy); a count beyond what the shared
  // engine holds is refused.
  if (count == 0) return;
  if (count > static_cast<uint32_t>(kMaxFileSystems)) {
    QuitOnDataFault(stream.source_name(), "%u background particle systems (at most %d)", count, kMaxFileSystems);
    return;
  }
  const int32_t n = static_cast<int32_t>(count);
  capacity_ = n + kCopiedSystems;
  systems_ = new ParticleSystem*[capacity_]();
  int last_record = 0;
  for (int32_t i = 0; i < n; ++i) {
    last_record = stream.Tell();
    systems_[i] = ReadSystem(stream);
    if (systems_[i] == nullptr) return;
  }
  for (int32_t i = n; i < capacity_; ++i) {
    stream.Seek(last_record, kSeekSet);
    systems_[i] = ReadSystem(stream);
    if (systems_[i] == nullptr) return;
  }
}

void GameScreenManager::RestartBackground() {
  if (shared_ == nullptr) return;
  shared_->Restart();
  shared_->origin = {kC, kC, kC};
  for (int32_t i = 0; i < capacity_; ++i) {
    if (systems_[i] == nullptr) continue;
    systems_[i]->emissionScale = kC;
    shared_->RegisterSystem(systems_[i]);
  }
}

void GameScreenManager::PlaceBackgroundEffect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (shared_ == nullptr || !background_enabled_ || capacity_ == 0 || systems_[0] == nullptr) return;
  // Element boxes come from screen files: the sums wrap.
  const int32_t cx = WrappingSub(WrappingAdd(x, width / 2), 640);
  const int32_t cy = WrappingSub(WrappingSub(360, y), height / 2);
  float fy = IntToFloatScaleF(cy);
  if (renderer_ != nullptr && renderer_->config.widescreen == 0)
    fy = fy * renderer_->config.aspect * guest_data::kBackgroundNarrowFactorA * guest_data::kBackgroundNarrowFactorB;
  systems_[0]->SetPosition({IntToFloatScaleE(cx), fy, guest_data::kBackgroundEffectDepth}, 1);
  // The emission extents: width, height and size (the emission scale).
  systems_[0]->extents[0] = IntToFloatScaleE(width) * guest_data::kBackgroundWidthFactor;
  systems_[0]->extents[1] = IntToFloatScaleF(height) * guest_data::kBackgroundHeightFactor;
  systems_[0]->emissionScale = static_cast<float>(width) * guest_data::kBackgroundSizeFactor;
}

void GameScreenManager::DrawBackground(Renderer*) {
  // The shared engine's own pass, one simulation step's worth of time per drawn frame, while a page with
  // the background is shown. Otherwise a world that draws steps the engine by its own steps, and a page
  // without the background over a halted world (the pause page) leaves its particles where they are.
  if (shared_ != nullptr && background_enabled_) shared_->Update(guest_data::kParticleStepTime);
}

void GameScreenManager::DrawBackgroundOverlay(Renderer* renderer) {
  if (shared_ == nullptr || !background_enabled_ || camera_ == nullptr || renderer == nullptr) return;
  camera_->fieldOfView = IntToFloatScaleD(9102);
  camera_->nearPlane = IntToFloatScaleA(0x20000);
  camera_->farPlane = IntToFloatScaleA(0x380000);
  float eye[3];
  IntsToVector4ScaleA(eye, 0, 0);
  camera_->eye = {eye[0], eye[1], eye[2]};
  camera_->target = {eye[0], eye[1], IntToFloatScaleA(-0xF0000)};
  camera_->Apply(renderer);
  shared_->RenderSystems(renderer);
}

void GameScreenManager::OnStackChange() {
  // Screens are destroyed next: no render thread may be drawing them. An empty stack destroys nothing (and
  // a manager emptied while its state is torn down asks nothing of that state).
  if (IsEmpty()) return;
  switch (services_->GetTopStateId()) {
    case kGameplayStateId:
      if (GameplayCommandTarget* gameplay = services_->GetGameplay()) gameplay->WaitForScreenDraw();
      break;
    case kFrontEndStateId:
      if (FrontEndCommandTarget* front_end = services_->GetFrontEnd()) front_end->WaitForScreenDraw();
      break;
    default:
      break;
  }
}
