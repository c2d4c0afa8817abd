/*
 * Starts a game image on its own thread and brings that thread to an end again. LaunchTitle checks
 * the image and prepares the function table, guest stack and kernel state before it creates the
 * thread, since guest code may need them from its first instruction. RunTitle enters the guest and
 * turns the way it ended into an exit request. The two threads meet through the title state:
 * OnStop requests an exit and polls until RunTitle has marked the title as ended.
 */
#include "platform/quor/app/title_app.h"

#include <cxxabi.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/log.h"
#include "platform/quor/ppc/function_table.h"
#include "platform/quor/ppc/guest_memory.h"
#include "platform/quor/scope_guard.h"
#include "platform/quor/title_state.h"

namespace quor::app {
namespace {

constexpr auto kStopWait = std::chrono::seconds(5);
constexpr const char* kImageName = "default.xex";

// A readable regular file, or the reason it is not.
Result<void> CheckReadable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return MakeError("The game image " + path.string() + " does not exist.");
  if (!std::filesystem::is_regular_file(status))
    return MakeError("The game image " + path.string() + " is not a file.");
  std::ifstream file(path, std::ios::binary);
  // Opening alone does not prove that reading works, so peek forces a first read. An empty file
  // passes: it sets the end-of-file state, not the bad one.
  if (!file || (file.peek(), file.bad())) return MakeError("The game image " + path.string() + " cannot be read.");
  return {};
}

}  // namespace

TitleApp::TitleApp(std::string name, const ppc::PPCImage& image) : App(std::move(name)), image_(image) {}

TitleApp::TitleApp(std::string name, const ppc::PPCImage& image, SettingsRegistry& registry)
    : App(std::move(name), registry), image_(image) {}

// Destroying a std::thread that is still joinable terminates the process. When OnStop has already
// run, this call returns at once.
TitleApp::~TitleApp() { TitleApp::OnStop(); }

Result<void> TitleApp::LaunchTitle() {
  auto fail = [this](const Error& error) -> Result<void> {
    ReportError(error);
    MarkFailed();
    return std::unexpected(error);
  };
  // A finished thread stays joinable until OnStop joins it, so a second launch is refused until
  // then, even if the title has ended.
  if (title_thread_.joinable()) return fail(Error{"The title is already running."});

  const std::string root = settings().GetTextOr("game_data_root", "");
  if (root.empty()) return fail(Error{"No game data folder is set (--game_data_root)."});
  std::error_code ec;
  std::filesystem::path image_path = std::filesystem::absolute(std::filesystem::path(root) / kImageName, ec);
  if (ec) image_path = std::filesystem::path(root) / kImageName;
  if (auto readable = CheckReadable(image_path); !readable) return fail(readable.error());

  if (auto filled = ppc::FillFunctionTable(image_); !filled) return fail(filled.error());
  if (auto stack = ppc::CommitGuestRange(ppc::kTitleStackBase, ppc::kTitleStackSize); !stack)
    return fail(stack.error());

  // The title's "game:" paths name the game data folder; its command line starts with the image.
  kernel::SetGameDataRoot(image_path.parent_path().string());
  kernel::SetTitleCommandLine(kImageName);
  // Storage devices and their packages are folders under the player's data folder.
  std::filesystem::path user_root = settings().GetTextOr("user_data_root", "profile");
  user_root = std::filesystem::absolute(user_root, ec).lexically_normal();
  kernel::SetUserDataRoot(user_root.string());
  kernel::AddDefaultStorageDevice();
  // One local profile plays, signed in to the local online service.
  kernel::SignInLocalProfile("Player");

  // Called on the launching thread, after the last step that can return an error and before the
  // title thread exists.
  OnTitleLaunch();
  log::Write("core", log::kInfo, "{}: starting the title from {}.", name(), image_path.string());
  title_thread_ = std::thread(&TitleApp::RunTitle, this, image_.code_base);
  return {};
}

// The guard is the first local, so it runs last: the exit request is made before the title is
// marked as ended.
void TitleApp::RunTitle(uint32_t entry) {
  // However the guest thread ends, the title has ended.
  ScopeGuard ended([] { MarkTitleEnded(); });
  ppc::PPCContext ctx;
  // The guest stack grows downwards, so the stack pointer starts near the high end of the
  // committed range, 0x100 bytes below its top.
  ctx.r[1] = ppc::kTitleStackBase + ppc::kTitleStackSize - 0x100;
  // The order of the handlers matters: catch (...) would also take a forced unwind, and glibc
  // aborts the process when one is not rethrown.
  try {
    // A title launch unwinds the guest thread; RunGuestThread stops that unwinding here.
    const bool unwound = kernel::RunGuestThread([&] { ppc::CallIndirect(ctx, ppc::GuestBase(), entry, ppc::CurrentBounds()); });
    // A guest entry that returns normally leaves its result in r3, which becomes the exit code.
    if (!unwound) RequestTitleExit(static_cast<int32_t>(ctx.r[3]));
  } catch (const abi::__forced_unwind&) {
    throw;  // a thread exit unwinds through here and must go on
  } catch (const std::exception& error) {
    log::Write("core", log::kError, "The title ended with an error: {}", error.what());
    RequestTitleExit(1);
  } catch (...) {
    log::Write("core", log::kError, "The title ended with an unknown error.");
    RequestTitleExit(1);
  }
}

void TitleApp::OnStop() {
  if (!title_thread_.joinable()) return;
  if (!TitleEnded()) {
    RequestTitleExit(0);
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    while (!TitleEnded() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Joining a thread whose guest code never returns would block shutdown forever, so join is
  // called only once the title has ended; after five seconds without that, the thread is detached.
  if (TitleEnded()) {
    title_thread_.join();
  } else {
    log::Write("core", log::kWarning, "The title thread did not end; it is left running.");
    title_thread_.detach();
  }
}

}  // namespace quor::app
