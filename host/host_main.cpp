#include "host/host_main.h"

#include <exception>

#include "host/image_descriptor.h"
#include "host/orvandel_app.h"
#include "host/rasteriser_threads.h"
#include "platform/quor/app/entry.h"
#include "platform/sdk/gfx/gfx_output.h"

namespace host {
namespace {

int RunApp(const quor::CLIArgList& args) {
  LimitRasteriserThreads();
  // The program's graphics device draws its frames into the window, and only while there is one.
  gfx::output::SetDrawing(gfx::output::Mode::kWhenShown);
  OrvandelApp app("orvandel", kImageDescriptor);
  // A failed step skips the later ones; Shutdown always runs and gives the exit code.
  if (app.Init(args) && app.LaunchTitle()) app.Run();
  return app.Shutdown();
}

}  // namespace

int RunTitleApp(const quor::CLIArgList& args) {
  try {
    return RunApp(args);
  } catch (const std::exception& error) {
    return quor::app::detail::ReportEntryFailure(error.what());
  } catch (...) {
    return quor::app::detail::ReportEntryFailure("unknown exception");
  }
}

int HostMain() { return RunTitleApp(quor::app::detail::GetWindowsCommandLine()); }

int RunFromArgv(int argc, const char* const* argv) { return RunTitleApp(quor::CLIArgList::Parse(argc, argv)); }

}  // namespace host
