#pragma once
// A title application: an App that loads a game image, binds its functions and runs its entry
// on a thread of its own.

#include <string>
#include <thread>

#include "platform/quor/app/app.h"
#include "platform/quor/ppc/ppc_image.h"

namespace quor::app {

class TitleApp : public App {
 public:
  // `image` must outlive the application.
  TitleApp(std::string name, const ppc::PPCImage& image);
  TitleApp(std::string name, const ppc::PPCImage& image, SettingsRegistry& registry);
  ~TitleApp() override;

  // Checks the game image ("default.xex" in the game data root), fills the function table from
  // the image's mapping table and starts the guest entry (the function at the code base)
  // through the indirect-call path on the title thread.
  Result<void> LaunchTitle();

  // Waits for the title thread (asking the title to end first).
  void OnStop() override;

  const ppc::PPCImage& image() const { return image_; }

 private:
  void RunTitle(uint32_t entry);

  const ppc::PPCImage& image_;
  std::thread title_thread_;
};

}  // namespace quor::app
