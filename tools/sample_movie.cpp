/*
 * Encodes a short generated movie, a moving square with a rising tone, into an ASF file through
 * FFmpeg. WriteSampleMovie sets the order: container, both streams, output file, header, all
 * pictures, all sound, trailer. Each picture or block of samples goes through Encode, which passes
 * finished packets to the container. Writer holds the shared FFmpeg objects and frees them on
 * every way out, while failures leave their reason in the caller's string.
 */
#include "tools/sample_movie.h"

#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace sample_movie {

namespace {

std::string Describe(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

// Owns its contexts, frame and packet, but not the streams, which belong to `format`, nor the
// error string, which is the caller's.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* sound_stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::string* error = nullptr;

  // Also runs after a failure halfway through setup; the FFmpeg free calls accept pointers that
  // are still null. The output is closed first because it is reached through `format`.
  ~Writer() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Returns false in every case, so a caller can report and leave in one statement.
  bool Fail(const std::string& what, int status) {
    *error = what + ": " + Describe(status);
    return false;
  }

  bool AddStream(AVCodecID id, AVCodecContext** context, AVStream** stream) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (codec == nullptr) {
      *error = std::string("no encoder for ") + avcodec_get_name(id);
      return false;
    }
    *stream = avformat_new_stream(format, nullptr);
    *context = avcodec_alloc_context3(codec);
    if (*stream == nullptr || *context == nullptr) {
      *error = "out of memory";
      return false;
    }
    AVCodecContext* c = *context;
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
      c->width = static_cast<int>(kWidth);
      c->height = static_cast<int>(kHeight);
      // With this base a picture's timestamp is simply its number; the sound's base below makes it
      // a sample number.
      c->time_base = AVRational{1, static_cast<int>(kFramesPerSecond)};
      c->framerate = AVRational{static_cast<int>(kFramesPerSecond), 1};
      c->pix_fmt = AV_PIX_FMT_YUV420P;
      c->bit_rate = 400000;
      c->gop_size = 12;
    } else {
      c->sample_fmt = AV_SAMPLE_FMT_FLTP;
      c->sample_rate = static_cast<int>(kSoundRate);
      c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
      c->bit_rate = 64000;
      c->time_base = AVRational{1, static_cast<int>(kSoundRate)};
    }
    // Has to be set before the encoder opens: it asks for the codec headers to be kept apart from
    // the packets, where such a container expects them.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0) return Fail(std::string("the ") + avcodec_get_name(id) + " encoder does not open", status);
    // Copied after opening, because the encoder fills in some of these parameters only then.
    status = avcodec_parameters_from_context((*stream)->codecpar, c);
    if (status < 0) return Fail("stream parameters", status);
    (*stream)->time_base = c->time_base;
    return true;
  }

  // Sends a frame (null: flush) and writes every packet that comes out.
  bool Encode(AVCodecContext* c, AVStream* stream, AVFrame* input) {
    int status = avcodec_send_frame(c, input);
    if (status < 0) return Fail("encoding", status);
    for (;;) {
      status = avcodec_receive_packet(c, packet);
      // Neither is a failure: the first asks for more input, the second ends a flush.
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (status < 0) return Fail("encoding", status);
      // Writing the header may change the stream's time base. In a base of 1/1000, picture 25
      // moves from 25 to 1000.
      av_packet_rescale_ts(packet, c->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // This call takes over the packet's data and leaves it blank, so the same packet can be
      // filled again.
      status = av_interleaved_write_frame(format, packet);
      if (status < 0) return Fail("writing", status);
    }
  }

  // A bright square crossing a dark gradient above the middle (so that a picture upside down shows), its
  // colour changing frame by frame.
  bool WritePicture(uint32_t n) {
    // The encoder may still hold the last picture, so each one gets a new buffer. This also clears
    // the fields, which is why format and size are set again.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = static_cast<int>(kWidth);
    frame->height = static_cast<int>(kHeight);
    int status = av_frame_get_buffer(frame, 0);
    if (status < 0) return Fail("picture buffer", status);
    // Runs from 0 at picture 0 to 272 at picture 49, where the 48 wide square touches the right
    // edge.
    const uint32_t left = n * (kWidth - 48) / (kFrameCount - 1);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const bool square = x >= left && x < left + 48 && y >= 40 && y < 88;
        // Rows are `linesize` bytes apart, which can be more than the width. The gradient goes
        // from 16 to 79.
        frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(square ? 235 : 16 + (x * 64) / kWidth);
      }
    // In this pixel format the colour planes have half the width and height.
    for (uint32_t y = 0; y < kHeight / 2; ++y)
      for (uint32_t x = 0; x < kWidth / 2; ++x) {
        // Reaches 162 at the last picture while the other plane falls to 94, so both stay within a
        // byte.
        frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(64 + n * 2);
        frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(192 - n * 2);
      }
    frame->pts = n;
    return Encode(video, video_stream, frame);
  }

  // A quiet rising tone for the whole movie.
  bool WriteSound() {
    // A frame size of zero means the encoder takes blocks of any length.
    const int per_frame = sound->frame_size > 0 ? sound->frame_size : 1024;
    const int64_t total = int64_t{kSoundRate} * kFrameCount / kFramesPerSecond;
    // The total is 88200 samples, but the last block is written whole: blocks of 1024 make 87 of
    // them, or 89088 samples.
    for (int64_t start = 0; start < total; start += per_frame) {
      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_FLTP;
      frame->sample_rate = static_cast<int>(kSoundRate);
      frame->nb_samples = per_frame;
      av_channel_layout_copy(&frame->ch_layout, &sound->ch_layout);
      int status = av_frame_get_buffer(frame, 0);
      if (status < 0) return Fail("sound buffer", status);
      for (int i = 0; i < per_frame; ++i) {
        const double t = static_cast<double>(start + i) / kSoundRate;
        // The pitch is the rate at which the phase grows, 440 + 220t, so it climbs from 440 Hz to
        // 880 Hz over the two seconds.
        const float v = static_cast<float>(0.2 * std::sin(2.0 * M_PI * (440.0 + 110.0 * t) * t));
        // Planar samples: each channel has its own plane, and both get the same value.
        reinterpret_cast<float*>(frame->data[0])[i] = v;
        reinterpret_cast<float*>(frame->data[1])[i] = v;
      }
      frame->pts = start;
      if (!Encode(sound, sound_stream, frame)) return false;
    }
    return true;
  }
};

}  // namespace

bool WriteSampleMovie(const std::string& path, std::string* error) {
  // The encoder's notes on clipped coefficients are no news here.
  av_log_set_level(AV_LOG_ERROR);
  Writer w;
  w.error = error;
  // The container is named outright, so the extension of `path` does not matter.
  int status = avformat_alloc_output_context2(&w.format, nullptr, "asf", path.c_str());
  if (status < 0 || w.format == nullptr) return w.Fail("no container", status);
  if (!w.AddStream(AV_CODEC_ID_WMV2, &w.video, &w.video_stream)) return false;
  if (!w.AddStream(AV_CODEC_ID_WMAV2, &w.sound, &w.sound_stream)) return false;
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (w.frame == nullptr || w.packet == nullptr) {
    *error = "out of memory";
    return false;
  }
  // Opened only after both encoders, so a missing codec leaves an existing file at `path`
  // untouched.
  status = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (status < 0) return w.Fail("\"" + path + "\" cannot be written", status);
  status = avformat_write_header(w.format, nullptr);
  if (status < 0) return w.Fail("header", status);
  for (uint32_t n = 0; n < kFrameCount; ++n)
    if (!w.WritePicture(n)) return false;
  // Encoders can hold frames back; the null frame brings out the rest, which must be written
  // before the trailer.
  if (!w.Encode(w.video, w.video_stream, nullptr)) return false;
  if (!w.WriteSound() || !w.Encode(w.sound, w.sound_stream, nullptr)) return false;
  status = av_write_trailer(w.format);
  if (status < 0) return w.Fail("trailer", status);
  return true;
}

bool WriteSampleMovieReporting(const std::string& path) {
  std::string error;
  if (WriteSampleMovie(path, &error)) return true;
  std::fprintf(stderr, "the logo movie \"%s\": %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace sample_movie
