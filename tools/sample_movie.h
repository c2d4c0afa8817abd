#pragma once
// The sample game's logo movie, encoded with the system's media libraries in the container and codecs the
// movie player reads.

#include <cstdint>
#include <string>

namespace sample_movie {

inline constexpr uint32_t kWidth = 320;
inline constexpr uint32_t kHeight = 176;
inline constexpr uint32_t kFramesPerSecond = 25;
inline constexpr uint32_t kFrameCount = 50;  // two seconds
inline constexpr uint32_t kSoundRate = 44100;

// Writes the movie to `path`; false, with the reason, when it cannot be encoded or written.
bool WriteSampleMovie(const std::string& path, std::string* error);
// The same, saying why on standard error when it fails.
bool WriteSampleMovieReporting(const std::string& path);

}  // namespace sample_movie
