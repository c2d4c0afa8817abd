/*
 * Declares the application as both title and UI listener, so the object that owns the settings
 * state also receives the key events. The public getters only report that state.
 */
#pragma once
// The host's title application: windowed display by default, the "settings" action and F2
// open the player settings panel.

#include <span>

#include "platform/quor/app/title_app.h"
#include "platform/quor/scope_guard.h"
#include "platform/quor/ui/ui_system.h"

namespace host {

class OrvandelApp : public quor::app::TitleApp, public quor::ui::IUIEventListener {
 public:
  OrvandelApp(std::string name, const quor::ppc::PPCImage& image);
  ~OrvandelApp() override;

  quor::Result<void> OnConfigure(quor::SettingsRegistry& registry) override;
  std::span<const quor::app::CliAction> GetCliActions() const override;
  quor::Result<void> OnAction(const quor::app::ActionHit& hit) override;
  quor::Result<void> OnInit() override;
  void OnShutdown() override;

  void OnUIEvent(quor::ui::UIEvent& event) override;

  bool settings_open() const { return settings_open_; }
  bool open_at_launch() const { return open_at_launch_; }
  bool listener_registered() const { return !listener_registration_.IsEmpty(); }

 private:
  void OpenSettings();

  // Its address is handed to the panel, so this object must outlive the panel.
  bool settings_open_ = false;
  bool open_at_launch_ = false;
  // Holds the listener registration; assigning an empty guard ends it, and it stays empty when no
  // UI is available.
  quor::ScopeGuard listener_registration_;
};

}  // namespace host
