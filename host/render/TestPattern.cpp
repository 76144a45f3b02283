/*
 * Paints one frame of a moving test picture straight into an Image. Everything follows from the
 * frame number and the image size, so a frame can be drawn without the ones before it.
 * DrawTestPattern lays down bars and ramp first, then the disc placed by DiscCentre and
 * DiscRadius, and the number last, so that later layers cover earlier ones.
 */
#include "render/TestPattern.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/internal/Font.h"

namespace {

constexpr int kOrbitFrames = 120;
constexpr float kPi = 3.14159265f;

const Colour kBars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                        {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};

}  // namespace

Point DiscCentre(int frame, int width, int height) {
  float angle = 2 * kPi * static_cast<float>(frame % kOrbitFrames) / kOrbitFrames;
  return {width * (0.5f + 0.3f * std::cos(angle)), height * (0.45f + 0.25f * std::sin(angle))};
}

float DiscRadius(int height) { return std::max(1.0f, height / 8.0f); }

void DrawTestPattern(Image& image, int frame) {
  const int w = image.width, h = image.height;
  const int barsBottom = h * 3 / 4;
  // At width 640 the step is 640 / 120 = 5 pixels a frame, so the bars are back where they began
  // after 128 frames; below width 240 it is 1.
  const int scroll = static_cast<int>(static_cast<long long>(frame) * std::max(1, w / 120) % w);  // 64-bit: late frames
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.At(x, y);
      if (y < barsBottom) {
        const Colour& c = kBars[((x + scroll) % w) * 8 / w];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      } else {
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      }
      p[3] = 255;
    }
  Point centre = DiscCentre(frame, w, h);
  float radius = DiscRadius(h);
  // The box is clamped to the image, so that At gets no coordinate outside it.
  int top = std::max(0, static_cast<int>(centre.y - radius)), bottom = std::min(h - 1, static_cast<int>(centre.y + radius));
  int left = std::max(0, static_cast<int>(centre.x - radius)), right = std::min(w - 1, static_cast<int>(centre.x + radius));
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      float dx = x + 0.5f - centre.x, dy = y + 0.5f - centre.y;
      if (dx * dx + dy * dy <= radius * radius) std::fill_n(image.At(x, y), 3, uint8_t{255});
    }
  int scale = std::max(1, h / 90);
  DrawText(image, 2 * scale, 2 * scale, std::to_string(frame), scale, {255, 255, 255});
}
