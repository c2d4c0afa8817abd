/*
 * Plays a movie by the clock: each render call works out how long the movie has run, decodes
 * forward to the latest picture due and draws it as a quad on the current render target. One
 * picture is kept decoded ahead, so the player knows when the current one is replaced. Decoding
 * also pushes sound into a queue, which the audio output empties from its own thread; the queue is
 * the state the two threads share, guarded by a mutex. The public functions check their arguments
 * and wrap the player, while the control functions expose its counters.
 */
#include <algorithm>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"
#include "platform/sdk/audio/audio_output.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/movie/movie.h"
#include "platform/sdk/movie/movie_control.h"
#include "platform/sdk/movie/movie_decoder.h"

namespace {

// A logo movie is small; anything near this is not one.
constexpr std::streamoff kMaxFileBytes = 512ll * 1024 * 1024;
// Sound kept ahead of the output: about two seconds.
constexpr size_t kMaxQueuedSamples = 2 * 2 * sdk::audio::kOutputRate;

// The function names in this text must match the names given to CompileShader. The pixel shader
// sets alpha to 1, so the picture's own alpha has no effect.
constexpr const char* kShaderText = R"(
sampler MovieSampler : register(s0);
struct MovieVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
MovieVertex MovieVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  MovieVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
float4 MoviePS(float2 uv : TEXCOORD0) : COLOR0 { return float4(tex2D(MovieSampler, uv).rgb, 1); }
)";

// Layout must agree with the vertex declaration: position at byte 0, uv at byte 16, 24 bytes in
// all.
struct MovieVertex {
  float x, y, z, w;
  float u, v;
};

}  // namespace

// The decoder's sound callback and the audio output both hold this object's address, so it must
// stay where it was allocated until it is destroyed.
struct MoviePlayer {
  GfxDevice* device = nullptr;
  sdk::movie::MovieDecoder decoder;
  std::string name;
  bool started = false;
  // Tick count at the first render call, not at creation, so time spent between the two does not
  // skip pictures.
  uint32_t start_tick = 0;
  sdk::movie::DecodedPicture current;
  // The picture waiting its turn; its contents count only while have_next is true.
  sdk::movie::DecodedPicture next;
  bool have_current = false;
  bool have_next = false;
  bool decoded_all = false;
  // Set once and never cleared: every later render call returns the decode error.
  bool failed = false;
  uint32_t pictures_decoded = 0;
  uint32_t pictures_shown = 0;
  // Whether current has been drawn at least once. It is reset on each swap, so redrawing the same
  // picture does not raise pictures_shown.
  bool current_shown = false;
  GfxVertexDeclaration* declaration = nullptr;
  GfxVertexShader* vertex_shader = nullptr;
  GfxPixelShader* pixel_shader = nullptr;

  // The sound between the decoder (main thread) and the output's pull (its own thread).
  std::mutex sound_mutex;
  // Interleaved left and right samples. Whole stereo frames go in and come out, and the cap is an
  // even number, so the front is always a left sample.
  std::deque<int16_t> sound;
  std::unique_ptr<sdk::audio::AudioOutput> output;

  ~MoviePlayer() {
    output.reset();  // the pull is not running once this returns
    if (declaration != nullptr) Gfx_Resource_Release(declaration);
    if (vertex_shader != nullptr) Gfx_Resource_Release(vertex_shader);
    if (pixel_shader != nullptr) Gfx_Resource_Release(pixel_shader);
  }

  // Called by the audio output for count stereo frames. It must fill all of them, so a short queue
  // is padded with silence: 512 frames want 1024 samples, and with 600 queued the last 424 are
  // zero.
  static void Pull(void* self, int16_t* frames, uint32_t count) {
    auto* p = static_cast<MoviePlayer*>(self);
    std::lock_guard lock(p->sound_mutex);
    const size_t wanted = size_t{count} * 2;
    const size_t n = std::min(wanted, p->sound.size());
    std::copy_n(p->sound.begin(), n, frames);
    p->sound.erase(p->sound.begin(), p->sound.begin() + static_cast<std::ptrdiff_t>(n));
    std::fill(frames + n, frames + wanted, int16_t{0});
  }

  // The decoder's sink, run inside DecodeNext. Without an output nothing would empty the queue, so
  // the samples are dropped; the decoder has already counted them.
  void TakeSound(const int16_t* frames, uint32_t count) {
    if (output == nullptr) return;
    std::lock_guard lock(sound_mutex);
    sound.insert(sound.end(), frames, frames + size_t{count} * 2);
    // Behind a stalled output the oldest sound goes rather than memory.
    if (sound.size() > kMaxQueuedSamples)
      sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() - kMaxQueuedSamples));
  }

  // Decodes the next picture into `next`; false at the end or on an error (then `failed`).
  bool DecodeNext() {
    // Both flags are final, so the decoder is not asked again after its end or an error.
    if (decoded_all || failed) return false;
    std::string error;
    switch (decoder.NextPicture(&next, &error)) {
      case sdk::movie::DecodeResult::kPicture:
        ++pictures_decoded;
        return true;
      case sdk::movie::DecodeResult::kEnd:
        decoded_all = true;
        return false;
      case sdk::movie::DecodeResult::kError:
        break;
    }
    failed = true;
    quor::log::Write("movie", quor::log::kError, "movie \"{}\" stops: {}", name, error);
    return false;
  }

  // A shader that does not translate is only logged; the player is still created, and its clock
  // and decoding work without a drawing device.
  void MakeDrawingObjects() {
    const GfxVertexElement elements[] = {
        {0, 0, kGfxDeclTypeFloat4, 0, kGfxUsagePosition, 0, 0},
        {0, 16, kGfxDeclTypeFloat2, 0, kGfxUsageTexCoord, 0, 0},
        {kGfxDeclEndStream, 0, 0, 0, 0, 0, 0},
    };
    declaration = Gfx_CreateVertexDeclaration(elements);
    // The shader objects are made by name here and get their code below, only when something is
    // really drawn.
    vertex_shader = Gfx_CreateVertexShader("MovieVS");
    pixel_shader = Gfx_CreatePixelShader("MoviePS");
    // The shaders are translated only for a device that draws, as effects are.
    if (gfx::output::Drawing() && vertex_shader != nullptr && pixel_shader != nullptr) {
      std::string error;
      vertex_shader->code = gfx::gl::CompileShader(kShaderText, "MovieVS", gfx::gl::ShaderStage::kVertex, &error);
      pixel_shader->code = gfx::gl::CompileShader(kShaderText, "MoviePS", gfx::gl::ShaderStage::kPixel, &error);
      if (!vertex_shader->code || !pixel_shader->code)
        quor::log::Write("movie", quor::log::kError, "the movie's shaders do not translate: {}", error);
    }
  }

  // One texture for the picture, drawn over the bound target with the movie's shape kept.
  bool Draw(const sdk::movie::DecodedPicture& picture) {
    // A new texture is made for each draw, even when the same picture is repeated, so an earlier
    // draw that is still pending keeps its own texels.
    GfxTexture* texture = Gfx_CreateTexture(picture.width, picture.height, 1, 1, 0, kGfxFormatA8R8G8B8, 0,
                                            kGfxResourceTexture);
    if (texture == nullptr) return false;
    GfxSurfaceDesc desc{};
    uint8_t* texels = Gfx_GetLevelData(texture, 0);
    // A pitch shorter than a row would make the copy below run into the next row, so such a
    // texture is refused.
    if (texels == nullptr || Gfx_GetLevelDesc(texture, 0, &desc) != kGfxOk || desc.pitch < picture.width * 4) {
      Gfx_Resource_Release(texture);
      return false;
    }
    // Copied row by row because the texture's pitch may be wider than the picture's width * 4
    // bytes.
    for (uint32_t y = 0; y < picture.height; ++y)
      std::copy_n(picture.bgra.data() + size_t{y} * picture.width * 4, size_t{picture.width} * 4,
                  texels + size_t{y} * desc.pitch);

    // Used when no target is bound or the bound one has no size.
    float target_w = 1280, target_h = 720;
    if (GfxSurface* target = Gfx_GetRenderTarget(device, 0); target != nullptr) {
      if (target->width > 0 && target->height > 0) {
        target_w = static_cast<float>(target->width);
        target_h = static_cast<float>(target->height);
      }
      Gfx_Resource_Release(target);  // the getter added a reference
    }
    // The smaller ratio fits the whole picture. A 640 x 480 picture on 1280 x 720 has ratios 2 and
    // 1.5, so it is drawn 960 x 720 with left at 159.5 and top at -0.5.
    const float scale = std::min(target_w / static_cast<float>(picture.width),
                                 target_h / static_cast<float>(picture.height));
    const float w = static_cast<float>(picture.width) * scale, h = static_cast<float>(picture.height) * scale;
    // Pixel centres lie on whole numbers.
    const float left = (target_w - w) / 2 - 0.5f, top = (target_h - h) / 2 - 0.5f;
    // Strip order: top left, top right, bottom left, bottom right.
    const MovieVertex quad[4] = {
        {left, top, 0, 1, 0, 0},
        {left + w, top, 0, 1, 1, 0},
        {left, top + h, 0, 1, 0, 1},
        {left + w, top + h, 0, 1, 1, 1},
    };
    // The corners are already in target pixels, so the viewport transform must be off, and depth,
    // blending, alpha test and culling must not affect the quad. The states are not put back
    // afterwards.
    Gfx_SetViewportEnable(device, 0);
    Gfx_SetZEnable(device, 0);
    Gfx_SetZWriteEnable(device, 0);
    Gfx_SetAlphaBlendEnable(device, 0);
    Gfx_SetAlphaTestEnable(device, 0);
    Gfx_SetCullMode(device, 0);
    Gfx_SetSamplerAddressU(device, 0, 1);
    Gfx_SetSamplerAddressV(device, 0, 1);
    Gfx_SetSamplerMinFilter(device, 0, 2);
    Gfx_SetSamplerMagFilter(device, 0, 2);
    Gfx_SetVertexDeclaration(device, declaration);
    Gfx_SetVertexShader(device, vertex_shader);
    Gfx_SetPixelShader(device, pixel_shader);
    Gfx_SetTexture(device, 0, texture);
    Gfx_DrawVerticesUP(device, kGfxTriangleStrip, 4, quad, sizeof(MovieVertex));
    // The frame's record holds the texture until it is drawn; this player needs it no more.
    Gfx_SetTexture(device, 0, nullptr);
    Gfx_Resource_Release(texture);
    return true;
  }

  // Chooses, draws and counts the picture for this moment. The clock alone decides, so calling
  // more often than the movie's rate redraws the same picture.
  int32_t RenderNextFrame() {
    if (failed) return kMovieErrorDecode;
    const uint32_t now = KeGetTickCount();
    if (!started) {
      started = true;
      start_tick = now;
      have_next = DecodeNext();
    }
    // Subtracting as unsigned 32-bit keeps the result right when the tick counter wraps: a start
    // of 0xFFFFFFF0 and a now of 0x10 give 32 ms.
    const int64_t elapsed = static_cast<int64_t>(static_cast<uint32_t>(now - start_tick));
    // The latest picture that is due; those passed over while the game was late are not drawn.
    while (have_next && (!have_current || next.time_ms <= elapsed)) {
      // With pictures due at 0, 40, 80 and 120 and 90 ms elapsed, this stops with 80 in current
      // and 120 in next. The first picture is taken whatever its time. Swapping hands the old
      // pixel buffer to next for reuse.
      std::swap(current, next);
      have_current = true;
      current_shown = false;
      have_next = DecodeNext();
    }
    // An error met while decoding ahead ends the movie at once, even if current holds a good
    // picture.
    if (failed) return kMovieErrorDecode;
    if (!have_current) return kMovieErrorDecode;  // not a single picture
    if (!have_next) {
      // The last picture stays for one picture's time.
      const int64_t end = current.time_ms + static_cast<int64_t>(1000.0 / decoder.frame_rate());
      // A last picture due at 9960 in a 25 per second movie ends at 10000. It must have been drawn
      // once first, so a late game still shows it.
      if (current_shown && elapsed >= end) return kMovieEnded;
    }
    // This failure is not remembered in failed, so the next call tries to draw again.
    if (!Draw(current)) return kMovieErrorOutOfMemory;
    if (!current_shown) ++pictures_shown;
    current_shown = true;
    return kMovieOk;
  }
};

// Reads the whole file into memory, opens the decoder, then the sound output, then the drawing
// objects. Until the final release the player belongs to made, so an early return frees it and the
// caller sees null.
int32_t Movie_CreatePlayer(const MovieCreateParams* params, MoviePlayer** player) {
  if (player == nullptr) return kMovieErrorArgument;
  *player = nullptr;
  if (params == nullptr || params->file_name == nullptr || params->device == nullptr) return kMovieErrorArgument;
  const std::string path = XamTranslateTitlePath(params->file_name);
  // Opened at its end so that tellg gives the size; the read below therefore starts with a seek
  // back to 0.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (path.empty() || !file) {
    quor::log::Write("movie", quor::log::kError, "movie \"{}\" cannot be opened", params->file_name);
    return kMovieErrorFileNotFound;
  }
  const std::streamoff size = file.tellg();
  // Also catches a failed tellg, which gives -1, before the size is used to allocate.
  if (size <= 0 || size > kMaxFileBytes) {
    quor::log::Write("movie", quor::log::kError, "movie \"{}\" is not a movie this player plays: {} bytes",
                     params->file_name, static_cast<long long>(size));
    return kMovieErrorFormat;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
    quor::log::Write("movie", quor::log::kError, "movie \"{}\" cannot be read", params->file_name);
    return kMovieErrorFileNotFound;
  }
  auto made = std::make_unique<MoviePlayer>();
  made->device = params->device;
  made->name = params->file_name;
  // The raw pointer stays valid in the callback: the object is on the heap, and moving ownership
  // out of made does not move it.
  MoviePlayer* p = made.get();
  std::string error;
  if (!made->decoder.Open(std::move(bytes), sdk::audio::kOutputRate,
                          [p](const int16_t* frames, uint32_t count) { p->TakeSound(frames, count); }, &error)) {
    quor::log::Write("movie", quor::log::kError, "movie \"{}\" is not a movie this player plays: {}",
                     params->file_name, error);
    return kMovieErrorFormat;
  }
  // Sound plays out only on the real clock; under the tests' virtual clock it is decoded and counted.
  if (made->decoder.has_sound() && !quor::kernel::IsVirtualClock()) {
    // Opened only after the decoder is ready. The pull may start at once and finds an empty queue,
    // which it answers with silence until the first render call decodes something.
    made->output = sdk::audio::AudioOutput::Open(&MoviePlayer::Pull, p, &error);
    if (made->output == nullptr)
      quor::log::Write("movie", quor::log::kInfo, "no audio output for the movie ({}); it plays silent", error);
  }
  made->MakeDrawingObjects();
  *player = made.release();
  return kMovieOk;
}

int32_t Movie_QueryInfo(MoviePlayer* player, MovieInfo* info) {
  if (player == nullptr || info == nullptr) return kMovieErrorArgument;
  info->width = player->decoder.width();
  info->height = player->decoder.height();
  info->frames_per_second = static_cast<float>(player->decoder.frame_rate());
  const int64_t duration = player->decoder.duration_ms();
  // A length that does not fit 32 bits is reported as unknown rather than cut off.
  info->duration_ms = duration < 0 || duration > INT32_MAX ? -1 : static_cast<int32_t>(duration);
  info->has_sound = player->decoder.has_sound() ? 1 : 0;
  return kMovieOk;
}

int32_t Movie_RenderNextFrame(MoviePlayer* player) {
  if (player == nullptr) return kMovieErrorArgument;
  return player->RenderNextFrame();
}

// Deleting runs the destructor, which stops the audio thread's pull before the queue goes away.
void Movie_ReleaseObject(MoviePlayer* player) { delete player; }

namespace sdk::movie::control {

// Includes the picture waiting in next and those passed over, so it may run ahead of
// PicturesShown. The control functions need a non-null player.
uint32_t PicturesDecoded(MoviePlayer* player) { return player->pictures_decoded; }
uint32_t PicturesShown(MoviePlayer* player) { return player->pictures_shown; }
uint64_t SoundFramesDecoded(MoviePlayer* player) { return player->decoder.sound_frames(); }
bool SoundOutputOpen(MoviePlayer* player) { return player->output != nullptr; }
// Returns a copy. current_shown is checked as well, because a picture can be swapped into current
// and then fail to draw.
std::vector<uint8_t> LastPicture(MoviePlayer* player) {
  return player->have_current && player->current_shown ? player->current.bgra : std::vector<uint8_t>{};
}

}  // namespace sdk::movie::control
