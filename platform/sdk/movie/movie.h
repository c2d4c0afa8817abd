#pragma once
// The console SDK's movie player as the game calls it: a player made for a movie file and a graphics
// device, asked once per drawn frame to draw the picture due at that moment, its sound going to the audio
// output at the movie's own pace.

#include <cstdint>

struct GfxDevice;
struct MoviePlayer;

// Statuses: 0 a picture was drawn; the end status once the movie is over; negative for an error.
inline constexpr int32_t kMovieOk = 0;
inline constexpr int32_t kMovieEnded = 0x16660026;
inline constexpr int32_t kMovieErrorArgument = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kMovieErrorFileNotFound = static_cast<int32_t>(0x80070002u);
inline constexpr int32_t kMovieErrorOutOfMemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr int32_t kMovieErrorFormat = static_cast<int32_t>(0x86660001u);  // not a movie it plays
inline constexpr int32_t kMovieErrorDecode = static_cast<int32_t>(0x86660002u);  // damaged while playing

struct MovieCreateParams {
  const char* file_name = nullptr;  // a title path ("game:\\name") or a host path
  GfxDevice* device = nullptr;      // the device the pictures are drawn with
  uint32_t flags = 0;
};

struct MovieInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  float frames_per_second = 0;
  int32_t duration_ms = -1;  // -1 when the file does not say
  uint32_t has_sound = 0;
};

// kMovieOk and the player in *player, or a negative status and null.
int32_t Movie_CreatePlayer(const MovieCreateParams* params, MoviePlayer** player);
int32_t Movie_QueryInfo(MoviePlayer* player, MovieInfo* info);
// Draws the picture due now (the first call starts the movie's clock) over the whole bound target, keeping
// the movie's shape; leaves its vertex declaration, shaders and states bound.
int32_t Movie_RenderNextFrame(MoviePlayer* player);
// Stops the sound and frees the player; null is allowed.
void Movie_ReleaseObject(MoviePlayer* player);
