#pragma once
// quor's application: settings, command line, UI and input systems, and the main loop.

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/quor/app/setting_owner.h"
#include "platform/quor/cli_arg_list.h"
#include "platform/quor/error.h"
#include "platform/quor/hid/input_system.h"
#include "platform/quor/non_copyable.h"
#include "platform/quor/scope_guard.h"
#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_system.h"

namespace quor::app {

// What the application needs quor to start for it.
struct Requirements {
  bool ui = true;
  bool input = true;
};

// A command-line action (a bare word) the application understands.
struct CliAction {
  std::string_view name;
  std::string_view description;
};

// One action found on the command line.
struct ActionHit {
  std::string_view name;
  size_t position = 0;  // index among the command line's actions
};

struct CrashOptions {
  bool report_to_log = true;
};

class App : public SettingOwner, public NonCopyable {
 public:
  explicit App(std::string name);
  App(std::string name, SettingsRegistry& registry);
  virtual ~App();

  // Declares the settings, calls OnConfigure, applies the command line, reads the configuration
  // file, calls OnAction per action, starts the UI and input systems and calls OnInit. With
  // `--help` or `-h` it prints the options and actions instead and fails; Shutdown then gives 0.
  Result<void> Init(const CLIArgList& args);
  // Pumps the UI on this thread until the title has ended.
  void Run();
  // Calls OnStop and OnShutdown, releases the systems; the result is the exit code.
  int Shutdown();

  ui::IUISystem* GetUI() const { return ui_.get(); }
  hid::IInputSystem* GetInput() const { return input_.get(); }
  const std::string& name() const { return name_; }

  // The hooks, in slot order.
  virtual Requirements GetRequirements() const;
  virtual Result<void> OnConfigure(SettingsRegistry& registry);
  virtual std::span<const CliAction> GetCliActions() const;
  virtual Result<void> OnAction(const ActionHit& hit);
  virtual Result<void> OnModules();
  virtual Result<void> OnRegisterModules();
  virtual Result<void> OnInit();
  virtual void OnRun();  // once per pass of Run
  virtual void OnShutdown();
  virtual void ReportError(const Error& error);
  virtual CrashOptions GetCrashOptions() const;
  virtual void OnStop();
  virtual void OnRelease();
  virtual void OnTitleLaunch();
  virtual void OnTitleExit(int exit_code);

 protected:
  // Steps failed before Run: Shutdown then gives a failure exit code.
  void MarkFailed() { failed_ = true; }
  virtual void StopTitle() {}

 private:
  std::string name_;
  std::unique_ptr<ui::IUISystem> ui_;
  std::function<bool()> ui_frame_;
  std::unique_ptr<hid::IInputSystem> input_;
  // The keyboard feeds the title's first pad while keyboard mode is on.
  ScopeGuard keyboard_pad_;
  ScopeGuard system_dialogs_;
  bool failed_ = false;
  bool help_shown_ = false;
  bool shut_down_ = false;
};

}  // namespace quor::app
