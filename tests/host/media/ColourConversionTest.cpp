// The writer's RGBA to 4:2:0 conversion: the BT.601 video-range values of the
// primaries, the flip from a bottom-first picture, chroma as the mean of each
// 2 × 2 block (odd edges included), and luma equal to swscale's within one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "core/Image.h"
#include "media/internal/ColourConversion.h"

namespace {

struct Planes {
  Planes(int width, int height)
      : chromaWidth((width + 1) / 2), y(width * height), u(chromaWidth * ((height + 1) / 2)), v(u.size()),
        data{y.data(), u.data(), v.data()}, strides{width, chromaWidth, chromaWidth} {}
  int chromaWidth;
  std::vector<uint8_t> y, u, v;
  uint8_t* data[3];
  int strides[3];
};

std::vector<uint8_t> Flat(int width, int height, std::array<uint8_t, 3> rgb) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 0; i < rgba.size(); i += 4) std::copy(rgb.begin(), rgb.end(), rgba.begin() + i);
  return rgba;
}

// The values BT.601 gives in video range, rounded.
TEST(RgbaToYuv420, PrimariesTakeTheirVideoRangeValuesAsSwscaleGivesThem) {
  struct Case {
    std::array<uint8_t, 3> rgb;
    uint8_t y, u, v;
  };
  const Case cases[] = {{{255, 255, 255}, 235, 128, 128}, {{0, 0, 0}, 16, 128, 128},  {{255, 0, 0}, 81, 90, 240},
                        {{0, 255, 0}, 145, 54, 34},       {{0, 0, 255}, 41, 240, 110}, {{128, 128, 128}, 126, 128, 128}};
  SwsContext* scale = sws_getContext(16, 16, AV_PIX_FMT_RGBA, 16, 16, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
    const std::vector<uint8_t> rgba = Flat(16, 16, c.rgb);
    Planes ours(16, 16), theirs(16, 16);
    RgbaToYuv420(rgba.data(), 16, 16, ours.data, ours.strides);
    EXPECT_EQ(ours.y[0], c.y);
    EXPECT_EQ(ours.u[0], c.u);
    EXPECT_EQ(ours.v[0], c.v);
    const uint8_t* rows[1] = {rgba.data()};
    const int stride[1] = {16 * 4};
    sws_scale(scale, rows, stride, 0, 16, theirs.data, theirs.strides);
    EXPECT_NEAR(theirs.y[0], c.y, 1);
    EXPECT_NEAR(theirs.u[0], c.u, 1);
    EXPECT_NEAR(theirs.v[0], c.v, 1);
  }
  sws_freeContext(scale);
}

// A 4 × 2 picture stored bottom row first: blue below, red on top.
TEST(RgbaToYuv420, FlipsAndAveragesEachBlock) {
  std::vector<uint8_t> rgba = Flat(4, 1, {0, 0, 255});
  const std::vector<uint8_t> red = Flat(4, 1, {255, 0, 0});
  rgba.insert(rgba.end(), red.begin(), red.end());
  Planes planes(4, 2);
  RgbaToYuv420(rgba.data(), 4, 2, planes.data, planes.strides);
  EXPECT_EQ(planes.y, (std::vector<uint8_t>{81, 81, 81, 81, 41, 41, 41, 41}));
  EXPECT_EQ(planes.u, (std::vector<uint8_t>{165, 165}));  // (90.2 + 240) / 2
  EXPECT_EQ(planes.v, (std::vector<uint8_t>{175, 175}));  // (240 + 109.8) / 2
}

// 3 × 3, the right column blue and the top row's first two pixels red: the
// last column and row make chroma samples of their own.
TEST(RgbaToYuv420, OddEdgesAverageWhatTheyHave) {
  Image picture(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = picture.At(x, y);
      p[0] = y == 0 && x < 2 ? 255 : 0, p[1] = 0, p[2] = x == 2 ? 255 : 0, p[3] = 255;
    }
  Planes planes(3, 3);
  RgbaToYuv420(picture.rgba.data(), 3, 3, planes.data, planes.strides);
  EXPECT_EQ(planes.y, (std::vector<uint8_t>{81, 81, 41, 16, 16, 41, 16, 16, 41}));
  EXPECT_EQ(planes.u, (std::vector<uint8_t>{109, 240, 128, 240}));  // half red, blue, black, blue
  EXPECT_EQ(planes.v, (std::vector<uint8_t>{184, 110, 128, 110}));
}

// Noise, and the flip: luma is swscale's per-pixel value within one step.
TEST(RgbaToYuv420, LumaMatchesSwscaleOnNoise) {
  const int w = 64, h = 48;
  Image picture(w, h);
  std::mt19937 random(7);
  for (uint8_t& b : picture.rgba) b = static_cast<uint8_t>(random());
  Planes ours(w, h), theirs(w, h);
  RgbaToYuv420(picture.rgba.data(), w, h, ours.data, ours.strides);
  SwsContext* scale = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                     nullptr);
  const uint8_t* rows[1] = {picture.At(0, 0)};  // top row first, as the writer hands it over
  const int stride[1] = {-w * 4};
  sws_scale(scale, rows, stride, 0, h, theirs.data, theirs.strides);
  sws_freeContext(scale);
  for (size_t i = 0; i < ours.y.size(); ++i) ASSERT_NEAR(ours.y[i], theirs.y[i], 1) << "pixel " << i;
}

}  // namespace
