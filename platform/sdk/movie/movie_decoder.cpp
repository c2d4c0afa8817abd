/*
 * Turns a movie file held in memory into timed BGRA pictures and 16-bit stereo sound with FFmpeg.
 * Open hands the bytes to the demuxer through the read and seek callbacks, picks one picture
 * stream and, if there is one that opens, one sound stream. After that the caller pulls:
 * NextPicture reads packets until the video decoder yields a picture, and sound packets met on the
 * way are decoded, resampled and given to the sink within the same call. So sound arrives only as
 * fast as pictures are asked for. All state lives in Impl, whose address must stay put because the
 * I/O context points into it.
 */
#include "platform/sdk/movie/movie_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace sdk::movie {

namespace {

// The console's movies: an advanced-systems container with its own video and audio codecs.
constexpr const char* kFormats = "asf";
// The list is given to the demuxer and to each codec context, because the demuxer opens decoders
// of its own while probing the streams.
constexpr const char* kCodecs = "wmv1,wmv2,wmv3,vc1,wmav1,wmav2,wmapro";
constexpr int kIoBufferSize = 32 * 1024;
// Bad packets in a row after which the file counts as damaged.
constexpr int kMaxBadPackets = 32;

void QuietLibraries() {
  static std::once_flag once;
  // The libraries' own messages would fill the log for every damaged file; their errors come back here.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string Describe(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

// Backing store of the I/O context. position stays within 0 and bytes.size(), which ReadMemory
// relies on when it subtracts the two as unsigned numbers.
struct MemoryInput {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

// Gives what is left, up to size. With 40000 bytes and requests of 32768 it returns 32768, then
// 7232, then AVERROR_EOF; the end must be that code, as FFmpeg does not take 0 for the end of a
// file.
int ReadMemory(void* opaque, uint8_t* buffer, int size) {
  auto* in = static_cast<MemoryInput*>(opaque);
  if (size <= 0) return 0;
  const size_t left = in->bytes.size() - in->position;
  if (left == 0) return AVERROR_EOF;
  const size_t n = std::min(left, static_cast<size_t>(size));
  std::memcpy(buffer, in->bytes.data() + in->position, n);
  in->position += n;
  return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* in = static_cast<MemoryInput*>(opaque);
  const int64_t size = static_cast<int64_t>(in->bytes.size());
  // AVSEEK_SIZE asks for the length and must not move the position.
  if (whence & AVSEEK_SIZE) return size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(in->position); break;
    case SEEK_END: base = size; break;
    default: return AVERROR(EINVAL);
  }
  // Bounding the offset by the file size first keeps base + offset from overflowing when a damaged
  // file asks for an absurd seek.
  if (offset > size || offset < -size) return AVERROR(EINVAL);
  const int64_t target = base + offset;
  if (target < 0 || target > size) return AVERROR(EINVAL);
  in->position = static_cast<size_t>(target);
  return target;
}

// Rescales a stream timestamp to milliseconds: 45000 in a 1/90000 base becomes 500. A missing
// timestamp stays AV_NOPTS_VALUE so that the caller can make one up.
int64_t ToMs(int64_t value, AVRational base) {
  if (value == AV_NOPTS_VALUE || base.den == 0) return AV_NOPTS_VALUE;
  return av_rescale_q(value, base, AVRational{1, 1000});
}

}  // namespace

// Owns every FFmpeg object and the bytes they read. Pointers start null so that the destructor can
// run after an Open that stopped at any step.
struct MovieDecoder::Impl {
  MemoryInput input;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  int video_stream = -1;
  int sound_stream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  // Shared by both decoders. This works because a sound packet is decoded to its end and the frame
  // unreferenced before the next picture is received.
  AVFrame* frame = nullptr;
  uint32_t width = 0, height = 0;
  double frame_rate = 25.0;
  int64_t duration_ms = -1;
  uint32_t sound_rate = 0;
  SoundSink sink;
  uint64_t sound_frames = 0;
  std::vector<int16_t> sound_buffer;
  // Time of the last picture given out, after origin_ms was taken off. Both stay AV_NOPTS_VALUE
  // until a picture sets them.
  int64_t last_time_ms = AV_NOPTS_VALUE;
  int64_t origin_ms = AV_NOPTS_VALUE;
  bool demux_done = false;
  bool video_drained = false;
  int bad_packets = 0;

  ~Impl() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    sws_freeContext(scaler);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    // The demuxer goes before the I/O context it reads through. With custom I/O it leaves that
    // context alone, so the context is freed here.
    avformat_close_input(&format);
    // The buffer is freed through io->buffer and not the pointer Open allocated, since FFmpeg may
    // have replaced the buffer meanwhile. avio_context_free does not free it.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Opens a decoder for one stream. The context is stored in *out before it is set up, so after a
  // failure it still belongs to Impl, and the caller or the destructor frees it.
  bool OpenCodec(int stream, AVCodecContext** out, std::string* error) {
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
      *error = "no decoder for the stream's codec";
      return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr) {
      *error = "out of memory";
      return false;
    }
    *out = context;
    int status = avcodec_parameters_to_context(context, parameters);
    if (status >= 0) {
      // FFmpeg frees this string together with the context, so it needs a heap copy and not the
      // constant itself.
      context->codec_whitelist = av_strdup(kCodecs);
      context->thread_count = 1;
      status = avcodec_open2(context, codec, nullptr);
    }
    if (status < 0) {
      *error = "the codec does not open: " + Describe(status);
      return false;
    }
    return true;
  }

  // Sound frames of the decoded frame, resampled and handed to the sink.
  void TakeSound() {
    // The resampler is made at the first decoded frame, when the decoder's real sample format and
    // channel layout are known.
    if (resampler == nullptr) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(sound_rate),
                              &sound->ch_layout, sound->sample_fmt, sound->sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler) < 0) {
        swr_free(&resampler);
        // Packet stream indexes are never negative, so NextPicture passes over all later sound
        // packets. The codec context stays, and has_sound() still says true.
        sound_stream = -1;  // the pictures go on without sound
        return;
      }
    }
    // An upper bound that counts samples the resampler still holds from earlier calls; swr_convert
    // returns the number really made, and only those are passed on.
    const int room = swr_get_out_samples(resampler, frame->nb_samples);
    if (room <= 0) return;
    // Two samples per frame, left and right interleaved, which is why one output plane is enough.
    sound_buffer.resize(static_cast<size_t>(room) * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound_buffer.data())};
    const int made =
        swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (made <= 0) return;
    sound_frames += static_cast<uint64_t>(made);
    if (sink) sink(sound_buffer.data(), static_cast<uint32_t>(made));
  }

  // One packet may hold several frames, so the decoder is emptied before the next packet is sent.
  void DecodeSoundPacket() {
    if (avcodec_send_packet(sound, packet) < 0) return;  // a bad sound packet is only a gap in the sound
    while (avcodec_receive_frame(sound, frame) >= 0) {
      if (sound->sample_rate > 0 && frame->nb_samples > 0) TakeSound();
      av_frame_unref(frame);
    }
  }

  // Converts the current frame to BGRA at the size fixed by Open and settles its due time. The
  // times given out strictly increase, which the player's choice of picture depends on.
  bool ConvertPicture(DecodedPicture* out, std::string* error) {
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) {
      *error = "a picture without a size";
      return false;
    }
    // The cached scaler is reused while the frame's layout stays the same and rebuilt when it
    // changes. A stream that changes size midway is scaled to the size announced at Open.
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
      *error = "the picture's layout cannot be converted";
      return false;
    }
    out->width = width;
    out->height = height;
    out->bgra.assign(static_cast<size_t>(width) * height * 4, 0);
    uint8_t* planes[4] = {out->bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(width * 4), 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
      *error = "the picture does not convert";
      return false;
    }
    const AVRational base = format->streams[video_stream]->time_base;
    int64_t time = ToMs(frame->best_effort_timestamp, base);
    // Containers start their clock late (a preroll); the first picture is due at once.
    if (time != AV_NOPTS_VALUE) {
      // With a first timestamp of 3000 ms, pictures stamped 3000 and 3040 become due at 0 and 40.
      if (origin_ms == AV_NOPTS_VALUE) origin_ms = time;
      time -= origin_ms;
    }
    // frame_rate is kept between 1 and 240, so the step is between 4 and 1000 ms and never zero.
    // At 29.97 pictures a second it is cut down to 33.
    const int64_t step = static_cast<int64_t>(1000.0 / frame_rate);
    // A missing, repeated or backward time is replaced by the last one plus a step: at 25 pictures
    // a second, a second picture stamped 80 goes out as 120.
    if (time == AV_NOPTS_VALUE || (last_time_ms != AV_NOPTS_VALUE && time <= last_time_ms))
      time = last_time_ms == AV_NOPTS_VALUE ? 0 : last_time_ms + step;
    last_time_ms = time;
    out->time_ms = time;
    return true;
  }
};

MovieDecoder::MovieDecoder() : impl_(std::make_unique<Impl>()) {}
MovieDecoder::~MovieDecoder() = default;

// Steps build on each other: I/O, container, stream choice, size check, then codecs. Any failure
// up to the picture codec returns false and leaves what was made to the destructor.
bool MovieDecoder::Open(std::vector<uint8_t> bytes, uint32_t sound_rate, SoundSink sink, std::string* error) {
  QuietLibraries();
  Impl& d = *impl_;
  if (d.format != nullptr) {
    *error = "already open";
    return false;
  }
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  d.input.bytes = std::move(bytes);
  d.sound_rate = sound_rate == 0 ? 44100 : sound_rate;
  d.sink = std::move(sink);
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) {
    *error = "out of memory";
    return false;
  }
  // From here the I/O context holds the address of d.input. The buffer belongs to the context once
  // this succeeds; until then it is freed by hand.
  d.io = avio_alloc_context(buffer, kIoBufferSize, 0, &d.input, &ReadMemory, nullptr, &SeekMemory);
  if (d.io == nullptr) {
    av_free(buffer);
    *error = "out of memory";
    return false;
  }
  d.format = avformat_alloc_context();
  if (d.format == nullptr) {
    *error = "out of memory";
    return false;
  }
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  d.format->format_whitelist = av_strdup(kFormats);
  d.format->codec_whitelist = av_strdup(kCodecs);
  // No file name is given, because the input comes from the pb set above.
  int status = avformat_open_input(&d.format, nullptr, nullptr, nullptr);
  if (status < 0) {
    // avformat_open_input frees the context on failure.
    *error = "not a movie this player knows: " + Describe(status);
    return false;
  }
  status = avformat_find_stream_info(d.format, nullptr);
  if (status < 0) {
    *error = "the movie's streams cannot be read: " + Describe(status);
    return false;
  }
  d.video_stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.video_stream < 0) {
    *error = "the file holds no picture stream";
    return false;
  }
  const AVCodecParameters* picture = d.format->streams[d.video_stream]->codecpar;
  // The size is checked before a decoder is opened, and it bounds each picture buffer: 4096 x 4096
  // x 4 bytes is 64 MB.
  if (picture->width <= 0 || picture->height <= 0 || picture->width > static_cast<int>(kMaxSide) ||
      picture->height > static_cast<int>(kMaxSide)) {
    *error = "the picture size " + std::to_string(picture->width) + " x " + std::to_string(picture->height) +
             " is out of range";
    return false;
  }
  d.width = static_cast<uint32_t>(picture->width);
  d.height = static_cast<uint32_t>(picture->height);
  if (!d.OpenCodec(d.video_stream, &d.video, error)) return false;
  const AVStream* stream = d.format->streams[d.video_stream];
  // The average rate is preferred, with FFmpeg's guessed base rate as the fallback. A result
  // outside 1 to 240 is ignored and the default of 25 stays.
  AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                     : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    const double fps = av_q2d(rate);
    if (fps >= 1.0 && fps <= 240.0) d.frame_rate = fps;
  }
  if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0) {
    int64_t start = d.format->start_time != AV_NOPTS_VALUE && d.format->start_time > 0 ? d.format->start_time : 0;
    if (start > d.format->duration) start = 0;
    // FFmpeg counts both values in microseconds: a duration of 13000000 with a start of 3000000
    // gives 10000 ms.
    d.duration_ms = (d.format->duration - start) / (AV_TIME_BASE / 1000);
  }
  d.sound_stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d.sound_stream >= 0) {
    std::string ignored;
    // A sound stream that does not open leaves a silent movie.
    if (!d.OpenCodec(d.sound_stream, &d.sound, &ignored)) {
      avcodec_free_context(&d.sound);
      d.sound_stream = -1;
    }
  }
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (d.packet == nullptr || d.frame == nullptr) {
    *error = "out of memory";
    return false;
  }
  return true;
}

// Takes a finished picture from the decoder first and feeds it a packet only when it asks for
// more, since one packet may yield no picture at once and delayed ones come out later.
DecodeResult MovieDecoder::NextPicture(DecodedPicture* out, std::string* error) {
  Impl& d = *impl_;
  if (d.video == nullptr || d.packet == nullptr) {
    *error = "not open";
    return DecodeResult::kError;
  }
  for (;;) {
    const int received = avcodec_receive_frame(d.video, d.frame);
    if (received >= 0) {
      const bool ok = d.ConvertPicture(out, error);
      av_frame_unref(d.frame);
      return ok ? DecodeResult::kPicture : DecodeResult::kError;
    }
    if (received == AVERROR_EOF) return DecodeResult::kEnd;
    if (received != AVERROR(EAGAIN)) {
      *error = "a picture does not decode: " + Describe(received);
      return DecodeResult::kError;
    }
    if (d.demux_done) {
      // Flushing was asked for already; a decoder that still wants input has nothing more to give.
      if (d.video_drained) return DecodeResult::kEnd;
      d.video_drained = true;
      // A null packet puts the decoder into draining mode, so the pictures it held back for
      // reordering still come out before the end is reported.
      avcodec_send_packet(d.video, nullptr);
      continue;
    }
    const int read = av_read_frame(d.format, d.packet);
    if (read < 0) {
      // A read error with bytes still unread is damage; one met when the whole input has been
      // consumed is treated as the normal end.
      if (read != AVERROR_EOF && d.input.position < d.input.bytes.size()) {
        *error = "the movie cannot be read: " + Describe(read);
        return DecodeResult::kError;
      }
      d.demux_done = true;
      continue;
    }
    if (d.packet->stream_index == d.video_stream) {
      // The decoder has just answered EAGAIN to a receive, so it has room for this packet.
      const int sent = avcodec_send_packet(d.video, d.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        // The 33rd refused packet in a row ends the movie. A packet the decoder accepts sets the
        // count back to zero, and sound packets do not touch it.
        if (++d.bad_packets > kMaxBadPackets) {
          av_packet_unref(d.packet);
          *error = "the pictures do not decode: " + Describe(sent);
          return DecodeResult::kError;
        }
      } else {
        d.bad_packets = 0;
      }
    } else if (d.packet->stream_index == d.sound_stream && d.sound != nullptr) {
      d.DecodeSoundPacket();
    }
    // Reached for packets of other streams too; av_read_frame needs the packet released before it
    // is filled again.
    av_packet_unref(d.packet);
  }
}

uint32_t MovieDecoder::width() const { return impl_->width; }
uint32_t MovieDecoder::height() const { return impl_->height; }
double MovieDecoder::frame_rate() const { return impl_->frame_rate; }
int64_t MovieDecoder::duration_ms() const { return impl_->duration_ms; }
// Tells whether a sound decoder was opened, not whether any sound has been decoded yet.
bool MovieDecoder::has_sound() const { return impl_->sound != nullptr; }
uint64_t MovieDecoder::sound_frames() const { return impl_->sound_frames; }

}  // namespace sdk::movie
