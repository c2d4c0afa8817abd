/*
 * Connects the title application to the player settings panel. A "settings" action is only
 * remembered until OnInit has a UI to show the panel on; after that, key events reach OnUIEvent
 * through the registered listener. Both paths check settings_open_, so a second panel isn't opened
 * over the first.
 */
#include "host/orvandel_app.h"

#include <memory>

#include "host/player_settings.h"

namespace host {
namespace {

constexpr uint32_t kKeyF2 = 113;

constexpr quor::app::CliAction kCliActions[] = {
    {"settings", "Open player settings at launch"},
};

}  // namespace

OrvandelApp::OrvandelApp(std::string name, const quor::ppc::PPCImage& image) : TitleApp(std::move(name), image) {}

// Drops the registration even if OnShutdown didn't run, since the UI would otherwise hold a
// destroyed listener.
OrvandelApp::~OrvandelApp() { listener_registration_ = quor::ScopeGuard(); }

quor::Result<void> OrvandelApp::OnConfigure(quor::SettingsRegistry& registry) {
  if (auto configured = App::OnConfigure(registry); !configured) return configured;
  // Windowed display is the program's default; the file and the command line still override it.
  return registry.SetText(quor::SettingsRegistry::kLayerApplication, "ui.fullscreen", "false");
}

std::span<const quor::app::CliAction> OrvandelApp::GetCliActions() const { return kCliActions; }

quor::Result<void> OrvandelApp::OnAction(const quor::app::ActionHit& hit) {
  if (hit.name == "settings") {
    open_at_launch_ = true;
    return {};
  }
  return App::OnAction(hit);
}

quor::Result<void> OrvandelApp::OnInit() {
  if (auto initialised = App::OnInit(); !initialised) return initialised;
  quor::ui::IUISystem* ui = GetUI();
  if (ui && ui->IsAvailable()) {
    listener_registration_ = ui->RegisterListener(*this);
    if (open_at_launch_ && !settings_open_) OpenSettings();
  }
  return {};
}

void OrvandelApp::OnShutdown() {
  // Unregisters first, while the base class still has its UI up.
  listener_registration_ = quor::ScopeGuard();
  App::OnShutdown();
}

void OrvandelApp::OnUIEvent(quor::ui::UIEvent& event) {
  if (event.kind != quor::ui::kUIEventKeyDown || event.key_code != kKeyF2 || event.flags != 0) return;
  // F2 counts as handled even when the panel is already open.
  event.handled = 1;
  if (!settings_open_) OpenSettings();
}

void OrvandelApp::OpenSettings() {
  settings_open_ = true;
  // The panel gets the flag's address because nothing in this class sets it back to false.
  GetUI()->ShowDialog(std::make_unique<PlayerSettings>(GetUI(), GetInput(), &settings_open_));
}

}  // namespace host
