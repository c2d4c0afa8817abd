#pragma once
// The movie player's decoding: a movie file held in memory, demuxed and decoded with the system's media
// libraries into pictures (B, G, R, A bytes, the movie's own size) and sound (stereo signed 16-bit frames at
// a rate the caller chooses). Only the container and codecs the console's movies use are accepted, and a
// damaged file ends in an error rather than a crash.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk::movie {

struct DecodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  int64_t time_ms = 0;  // when it is due, from the start of the movie
  std::vector<uint8_t> bgra;
};

// What NextPicture gives.
enum class DecodeResult { kPicture, kEnd, kError };

class MovieDecoder {
 public:
  // Pictures larger than this on either side are refused.
  static constexpr uint32_t kMaxSide = 4096;

  // Sound decoded on the way to a picture goes here: `count` stereo frames.
  using SoundSink = std::function<void(const int16_t* frames, uint32_t count)>;

  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // False, with the reason, when the bytes are no movie this decoder plays (no picture stream, a codec or
  // container it does not accept, a size out of range).
  bool Open(std::vector<uint8_t> bytes, uint32_t sound_rate, SoundSink sink, std::string* error);
  // Decodes up to the next picture. kError (with the reason) once the file turns out damaged beyond the
  // odd bad packet; kEnd after the last picture.
  DecodeResult NextPicture(DecodedPicture* out, std::string* error);

  uint32_t width() const;
  uint32_t height() const;
  // Pictures per second as the file gives it (25 when it does not).
  double frame_rate() const;
  // -1 when the file does not say.
  int64_t duration_ms() const;
  bool has_sound() const;
  uint64_t sound_frames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::movie
