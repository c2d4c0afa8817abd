#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/movie/movie.h"
#include "platform/sdk/movie/movie_control.h"
#include "tools/sample_movie.h"

namespace {

using gfx::control::EventKind;

constexpr uint32_t kTargetWidth = 640;
constexpr uint32_t kTargetHeight = 360;
constexpr uint32_t kStepMs = 16;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class MoviePlayerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(sample_movie::WriteSampleMovie(kMovie, &error)) << error;
  }

  void SetUp() override {
    quor::kernel::UseVirtualClock(1000);
    live_ = gfx::control::LiveResources();
    GfxPresentParameters p{};
    p.back_buffer_width = kTargetWidth;
    p.back_buffer_height = kTargetHeight;
    p.back_buffer_format = kGfxFormatA8R8G8B8;
    ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &device_), kGfxOk);
  }
  void TearDown() override {
    Movie_ReleaseObject(player_);
    EXPECT_EQ(Gfx_Device_Release(device_), 0u);
    EXPECT_EQ(gfx::control::LiveResources(), live_) << "a resource leaked or was freed twice";
    quor::kernel::UseRealClock();
  }

  int32_t Create(const char* file) {
    MovieCreateParams params;
    params.file_name = file;
    params.device = device_;
    return Movie_CreatePlayer(&params, &player_);
  }

  // One drawn frame: the player's picture, then the present; the clock then moves one step on.
  int32_t Frame(uint32_t step_ms = kStepMs) {
    const int32_t status = Movie_RenderNextFrame(player_);
    Gfx_Swap(device_, nullptr, 0);
    quor::kernel::AdvanceVirtualClock(step_ms);
    return status;
  }

  static constexpr const char* kMovie = "movie_test_logo.wmv";
  GfxDevice* device_ = nullptr;
  MoviePlayer* player_ = nullptr;
  int live_ = 0;
};

TEST_F(MoviePlayerTest, TheSampleMovieShowsEveryPictureAtItsRateThenEnds) {
  ASSERT_EQ(Create(kMovie), kMovieOk);
  MovieInfo info;
  ASSERT_EQ(Movie_QueryInfo(player_, &info), kMovieOk);
  EXPECT_EQ(info.width, sample_movie::kWidth);
  EXPECT_EQ(info.height, sample_movie::kHeight);
  EXPECT_FLOAT_EQ(info.frames_per_second, 25.0f);
  EXPECT_NEAR(info.duration_ms, 2000, 100);
  EXPECT_EQ(info.has_sound, 1u);
  EXPECT_FALSE(sdk::movie::control::SoundOutputOpen(player_)) << "no output on the virtual clock";

  uint32_t elapsed = 0;
  uint32_t shown_after_one_second = 0;
  int32_t status = kMovieOk;
  std::vector<uint8_t> first_picture;
  while (status == kMovieOk && elapsed < 10000) {
    status = Frame();
    if (elapsed == 0) first_picture = sdk::movie::control::LastPicture(player_);
    if (shown_after_one_second == 0 && elapsed >= 1000)
      shown_after_one_second = sdk::movie::control::PicturesShown(player_);
    elapsed += kStepMs;
  }
  EXPECT_EQ(status, kMovieEnded);
  EXPECT_EQ(sdk::movie::control::PicturesDecoded(player_), sample_movie::kFrameCount);
  EXPECT_EQ(sdk::movie::control::PicturesShown(player_), sample_movie::kFrameCount);
  // Pictures 0 to 25 are due by the frame at 1008 ms (one each 40 ms); the end comes once the last one (at
  // 1960 ms) has had its 40 ms.
  EXPECT_EQ(shown_after_one_second, 26u);
  EXPECT_GE(elapsed, 2000u);
  EXPECT_LE(elapsed, 2000u + 2 * kStepMs);
  // The sound was decoded whole: two seconds at the output rate, give or take a codec block.
  EXPECT_NEAR(static_cast<double>(sdk::movie::control::SoundFramesDecoded(player_)), 2.0 * 44100, 4096);
  // The square has moved from the left edge to the right one.
  const std::vector<uint8_t> last_picture = sdk::movie::control::LastPicture(player_);
  ASSERT_EQ(first_picture.size(), size_t{sample_movie::kWidth} * sample_movie::kHeight * 4);
  ASSERT_EQ(last_picture.size(), first_picture.size());
  auto bright = [](const std::vector<uint8_t>& bgra, uint32_t x) { return bgra[(60u * sample_movie::kWidth + x) * 4 + 1]; };
  EXPECT_GT(bright(first_picture, 20), 200);
  EXPECT_LT(bright(first_picture, 300), 120);
  EXPECT_GT(bright(last_picture, 300), 200);
  EXPECT_LT(bright(last_picture, 20), 120);
  // Once ended it stays ended.
  EXPECT_EQ(Frame(), kMovieEnded);
}

TEST_F(MoviePlayerTest, EachPictureIsATexturedQuadInTheFramesLog) {
  ASSERT_EQ(Create(kMovie), kMovieOk);
  ASSERT_EQ(Movie_RenderNextFrame(player_), kMovieOk);
  const std::vector<gfx::control::Event> frame = gfx::control::CurrentFrame(device_);
  ASSERT_EQ(frame.size(), 1u);
  ASSERT_EQ(frame[0].kind, EventKind::kDraw);
  const gfx::control::DrawRecord& draw = frame[0].draw;
  EXPECT_EQ(draw.primitive, kGfxTriangleStrip);
  EXPECT_EQ(draw.vertex_count, 4u);
  EXPECT_TRUE(draw.user_vertices);
  EXPECT_NE(draw.textures[0], nullptr);
  EXPECT_NE(draw.vertex_shader, nullptr);
  EXPECT_NE(draw.pixel_shader, nullptr);
  EXPECT_EQ(draw.render_states[kGfxRsViewportEnable], 0u) << "positions are target pixels";
  EXPECT_EQ(draw.render_states[kGfxRsZEnable], 0u);
  // 320 x 176 fitted into 640 x 360 keeps its shape: 640 x 352, 4 pixels down.
  ASSERT_EQ(draw.vertices.size(), 4u * 24u);
  float corners[2][2];
  std::memcpy(corners[0], draw.vertices.data(), 8);
  std::memcpy(corners[1], draw.vertices.data() + 3 * 24, 8);
  EXPECT_FLOAT_EQ(corners[0][0], -0.5f);
  EXPECT_FLOAT_EQ(corners[0][1], 3.5f);
  EXPECT_FLOAT_EQ(corners[1][0], 639.5f);
  EXPECT_FLOAT_EQ(corners[1][1], 355.5f);
  // The player unbinds its picture, so the texture goes with the frame.
  EXPECT_EQ(Gfx_GetTexture(device_, 0), nullptr);
}

TEST_F(MoviePlayerTest, TheDrawnPictureIsTheDecodedOneFittedToTheTarget) {
  // A device of its own that draws on the GPU back end.
  gfx::output::SetDrawing(true);
  GfxPresentParameters p{};
  p.back_buffer_width = kTargetWidth;
  p.back_buffer_height = kTargetHeight;
  p.back_buffer_format = kGfxFormatA8R8G8B8;
  GfxDevice* drawing = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &drawing), kGfxOk);
  ASSERT_TRUE(gfx::control::Draws(drawing)) << "no OpenGL context through EGL";
  MovieCreateParams params;
  params.file_name = kMovie;
  params.device = drawing;
  MoviePlayer* player = nullptr;
  ASSERT_EQ(Movie_CreatePlayer(&params, &player), kMovieOk);
  for (int i = 0; i < 30; ++i) {
    Gfx_Clear(drawing, 0, nullptr, kGfxClearTarget0, 0xFFFF00FF, 1.0f, 0);
    ASSERT_EQ(Movie_RenderNextFrame(player), kMovieOk);
    Gfx_Swap(drawing, nullptr, 0);
    quor::kernel::AdvanceVirtualClock(kStepMs);
  }
  const std::vector<uint8_t> picture = sdk::movie::control::LastPicture(player);
  const gfx::control::PresentedImage image = gfx::control::LastPresentedImage(drawing);
  Movie_ReleaseObject(player);
  EXPECT_EQ(Gfx_Device_Release(drawing), 0u);
  gfx::output::SetDrawing(false);
  ASSERT_EQ(image.width, kTargetWidth);
  ASSERT_EQ(image.height, kTargetHeight);
  ASSERT_FALSE(picture.empty());
  // The bars above and below keep the clear colour; inside, each sampled pixel is the movie's at twice the
  // size (4 rows down), give or take the filtering; (200, 90) lies in the square, which would be below the
  // middle were the picture upside down.
  auto presented = [&](uint32_t x, uint32_t y, int channel) { return int{image.rgba[(y * kTargetWidth + x) * 4 + channel]}; };
  EXPECT_EQ(presented(320, 1, 0), 255);
  EXPECT_EQ(presented(320, 1, 1), 0);
  EXPECT_EQ(presented(320, 358, 2), 255);
  EXPECT_GT(presented(200, 90, 1), 200);
  for (uint32_t y : {10u, 90u, 176u, 300u})
    for (uint32_t x : {8u, 200u, 333u, 600u}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const size_t source = ((size_t{y} - 4) / 2 * sample_movie::kWidth + x / 2) * 4;
      EXPECT_NEAR(presented(x, y, 0), picture[source + 2], 24);  // red
      EXPECT_NEAR(presented(x, y, 1), picture[source + 1], 24);
      EXPECT_NEAR(presented(x, y, 2), picture[source + 0], 24);
    }
}

TEST_F(MoviePlayerTest, ALateCallerSkipsThePicturesItMissed) {
  ASSERT_EQ(Create(kMovie), kMovieOk);
  ASSERT_EQ(Frame(500), kMovieOk);
  ASSERT_EQ(Frame(), kMovieOk);
  // Pictures 1 to 12 (40 to 480 ms) were passed over; picture 13 (at 520 ms) is not due at 516.
  EXPECT_EQ(sdk::movie::control::PicturesShown(player_), 2u);
  EXPECT_EQ(sdk::movie::control::PicturesDecoded(player_), 14u);
}

TEST_F(MoviePlayerTest, FilesThatAreNoMovieAreRefusedWithANegativeStatus) {
  const std::vector<uint8_t> good = ReadBytes(kMovie);
  ASSERT_GT(good.size(), 4096u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t status;
  };
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  const Case cases[] = {
      {"empty", {}, kMovieErrorFormat},
      {"noise", noise, kMovieErrorFormat},
      {"the header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 200), kMovieErrorFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("damaged.wmv", c.bytes);
    EXPECT_EQ(Create("damaged.wmv"), c.status);
    EXPECT_EQ(player_, nullptr);
  }
  EXPECT_EQ(Create("no_such_movie.wmv"), kMovieErrorFileNotFound);
  EXPECT_EQ(player_, nullptr);
}

TEST_F(MoviePlayerTest, AMovieWhosePicturesAreDamagedStopsWithANegativeStatus) {
  std::vector<uint8_t> bytes = ReadBytes(kMovie);
  // Everything after the container's header (its size is the 64-bit word at offset 16) goes to noise.
  uint64_t header = 0;
  std::memcpy(&header, bytes.data() + 16, 8);
  ASSERT_LT(header + 50, bytes.size());
  for (size_t i = header + 50; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  WriteBytes("damaged_pictures.wmv", bytes);
  ASSERT_EQ(Create("damaged_pictures.wmv"), kMovieOk);
  int32_t status = kMovieOk;
  for (int i = 0; i < 400 && status == kMovieOk; ++i) status = Frame();
  EXPECT_LT(status, 0);
  // The error stays: the title releases the player on it.
  EXPECT_LT(Frame(), 0);
}

TEST_F(MoviePlayerTest, CallsWithoutAPlayerOrArgumentsAreRefused) {
  MoviePlayer* player = reinterpret_cast<MoviePlayer*>(1);
  EXPECT_EQ(Movie_CreatePlayer(nullptr, &player), kMovieErrorArgument);
  EXPECT_EQ(player, nullptr);
  MovieCreateParams no_device;
  no_device.file_name = kMovie;
  EXPECT_EQ(Movie_CreatePlayer(&no_device, &player), kMovieErrorArgument);
  EXPECT_EQ(Movie_RenderNextFrame(nullptr), kMovieErrorArgument);
  MovieInfo info;
  EXPECT_EQ(Movie_QueryInfo(nullptr, &info), kMovieErrorArgument);
  Movie_ReleaseObject(nullptr);
}

}  // namespace
