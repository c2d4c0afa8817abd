#include "platform/sdk/audio/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/quor/log.h"

namespace sdk::audio {

namespace {

// SDL keeps per-thread data (its error text) for every thread that calls it, and never frees it for
// threads it did not start: the calls run on a thread of their own that lets go of it.
template <typename F>
void OnOwnThread(F work) {
  std::thread thread([&] {
    work();
    SDL_TLSCleanup();
  });
  thread.join();
}

// ALSA writes its own errors (a machine without a sound card gives a dozen lines at each open) straight to
// the terminal. They go to the log at debug level instead: the player gets the one line of ours that says
// what it means. SDL loads the same library by the same name, so the handler set here is the one it meets.
void LogAlsaError(const char* file, int line, const char* function, int error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void LogAlsaError(const char* file, int line, const char* function, int error, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  quor::log::Write("audio", quor::log::kDebug, "ALSA {}:{} ({}): {} (error {})", file != nullptr ? file : "", line,
                   function != nullptr ? function : "", text, error);
}

void QuietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  // Kept open for the process: the handler lives in the library's state.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;  // no ALSA here: nothing of it to quieten
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&LogAlsaError);
}

// SDL's audio start-up runs once for the process and stays until it ends. On a machine whose sound
// device does not open, stopping it after a failed open and starting it again for the next output (the
// engine's, then the logo movie's) left the window without keyboard events from then on.
class AudioStartUp {
 public:
  ~AudioStartUp() {
    if (!started_) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last user of SDL lets go of what its start-up made for every subsystem (its desktop-bus link).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  bool Start(std::string* error) {
    std::lock_guard lock(mutex_);
    if (started_) return true;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = SDL_GetError();
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
      return false;
    }
    started_ = true;
    return true;
  }

 private:
  std::mutex mutex_;
  bool started_ = false;
};

AudioStartUp& StartUp() {
  static AudioStartUp start_up;
  return start_up;
}

}  // namespace

// Under a display SDL's start-up opens a desktop-bus link whose library allocations this SDL never gives
// back, even at SDL_Quit; the leak check is told to leave that library's allocations alone.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

std::unique_ptr<AudioOutput> AudioOutput::Open(Fill fill, void* user, std::string* error) {
  std::unique_ptr<AudioOutput> output;
  OnOwnThread([&] { output = OpenHere(fill, user, error); });
  return output;
}

std::unique_ptr<AudioOutput> AudioOutput::OpenHere(Fill fill, void* user, std::string* error) {
  if (!StartUp().Start(error)) return nullptr;
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->fill_ = fill;
  output->user_ = user;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = output.get();
  SDL_AudioSpec have{};
  // SDL converts to whatever the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  output->device_ = device;
  SDL_PauseAudioDevice(device, 0);
  return output;
}

AudioOutput::~AudioOutput() {
  OnOwnThread([this] { SDL_CloseAudioDevice(device_); });
}

void AudioOutput::Callback(void* self, uint8_t* stream, int length) {
  auto* output = static_cast<AudioOutput*>(self);
  output->fill_(output->user_, reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

}  // namespace sdk::audio
