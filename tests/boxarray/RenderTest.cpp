// The built QZArrayBoxes plugin drawing on the Mesa context: frames whose
// colour encodes their number prove which delayed frame each box shows.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "MultisampleTarget.h"
#include "core/Plugin.h"

namespace {

constexpr int kSide = 128;

// GL objects are made in SetUp, once the shared context is current.
class BoxesRender : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    boxes = std::make_unique<Instance>(plugin, kSide, kSide);
    input = std::make_unique<InputTexture>(64, 64);
    target = std::make_unique<RenderTarget>(kSide, kSide);
  }
  std::vector<Rgba> Frame() {
    target->Clear();
    EXPECT_EQ(boxes->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    return target->Read();
  }
  static int At(const std::vector<Rgba>& pixels, int x, int y) { return FrameNumber(pixels[y * kSide + x]); }
  // The frames shown at the top left, top right, bottom left and bottom right of the middle.
  static std::array<int, 4> Quadrants(const std::vector<Rgba>& pixels) {
    const int lo = kSide * 3 / 8, hi = kSide * 5 / 8;  // inside the box also when it is turned away
    return {At(pixels, lo, hi), At(pixels, hi, hi), At(pixels, lo, lo), At(pixels, hi, lo)};
  }
  // One large box in the middle; the input's quadrants are frames 1 (top left),
  // 2 (top right), 3 (bottom left) and 4 (bottom right).
  void ShowOneLargeBoxOfQuadrants() {
    std::vector<Rgba> quadrants(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) quadrants[y * 64 + x] = FrameColour((y >= 32 ? 1 : 3) + (x >= 32 ? 1 : 0));
    input->Upload(reinterpret_cast<const uint8_t*>(quadrants.data()));
    for (const char* count : {"Count by X", "Count by Y", "Count by Z"}) boxes->Set(count, 0.0f);
    boxes->Set("Size", 1.0f);
  }

  Plugin plugin{PluginPath("QZArrayBoxes")};
  std::unique_ptr<Instance> boxes;
  std::unique_ptr<InputTexture> input;
  std::unique_ptr<RenderTarget> target;

};

TEST_F(BoxesRender, OffShowsTheCurrentFrameOnEveryBox) {
  for (int k = 0; k < 4; ++k) {
    input->Fill(FrameColour(k));
    std::map<int, int> shown;
    for (Rgba p : Frame()) ++shown[FrameNumber(p)];
    EXPECT_GT(shown[k], 2000) << "frame " << k;  // 20 boxes of about 16 × 16 pixels in front
    EXPECT_EQ(shown[k] + shown[-1], kSide * kSide) << "frame " << k << " shows other frames";
  }
}

// With "Only front" every box is one flat quad facing the viewer, at z = centre
// + width/2, so the lit pixels are exactly the projected quads. Each case gives
// the quads worked out by hand from the parameters (aspect 1, "Fov" 0.5: near
// plane 6.35, front layer at 127), so a parameter that reaches the wrong
// quantity, or the right one unscaled, moves or resizes them.
struct Quad {
  float left, right, bottom, top, z;
};

TEST_F(BoxesRender, PlacementParametersMoveAndSizeTheBoxes) {
  input->Fill(FrameColour(3));
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Quad> quads;
  } cases[] = {
      {"2 × 2 boxes 25 high, 12 apart", {},
       {{-31, -6, 6, 31, -114.5f}, {6, 31, 6, 31, -114.5f}, {-31, -6, -31, -6, -114.5f}, {6, 31, -31, -6, -114.5f}}},
      {"Interval by X 0.5: 50 apart", {{"Interval by X", 0.5f}},
       {{-50, -25, 6, 31, -114.5f}, {25, 50, 6, 31, -114.5f}, {-50, -25, -31, -6, -114.5f}, {25, 50, -31, -6, -114.5f}}},
      {"Interval by Y 0.5", {{"Interval by Y", 0.5f}},
       {{-31, -6, 25, 50, -114.5f}, {6, 31, 25, 50, -114.5f}, {-31, -6, -50, -25, -114.5f}, {6, 31, -50, -25, -114.5f}}},
      {"Interval by Z 0.5 with two layers: the back layer 75 behind",
       {{"Count by Z", 0.03f}, {"Interval by Z", 0.5f}},
       {{-31, -6, 6, 31, -114.5f}, {6, 31, 6, 31, -114.5f}, {-31, -6, -31, -6, -114.5f}, {6, 31, -31, -6, -114.5f},
        {-31, -6, 6, 31, -189.5f}, {6, 31, 6, 31, -189.5f}, {-31, -6, -31, -6, -189.5f}, {6, 31, -31, -6, -189.5f}}},
      {"Position by X 0.6: 0.1·(62 + 100 + 200) to the right", {{"Position by X", 0.6f}},
       {{5.2f, 30.2f, 6, 31, -114.5f}, {42.2f, 67.2f, 6, 31, -114.5f}, {5.2f, 30.2f, -31, -6, -114.5f},
        {42.2f, 67.2f, -31, -6, -114.5f}}},
      {"Position by Y 0.6", {{"Position by Y", 0.6f}},
       {{-31, -6, 42.2f, 67.2f, -114.5f}, {6, 31, 42.2f, 67.2f, -114.5f}, {-31, -6, 5.2f, 30.2f, -114.5f},
        {6, 31, 5.2f, 30.2f, -114.5f}}},
      {"Position by Z 0.5: half of 127 nearer", {{"Position by Z", 0.5f}},
       {{-31, -6, 6, 31, -51}, {6, 31, 6, 31, -51}, {-31, -6, -31, -6, -51}, {6, 31, -31, -6, -51}}},
      {"Size 0.8: 64 high and wide", {{"Size", 0.8f}},
       {{-70, -6, 6, 70, -95}, {6, 70, 6, 70, -95}, {-70, -6, -70, -6, -95}, {6, 70, -70, -6, -95}}},
      {"Ratio 1: twice as wide", {{"Ratio", 1.0f}},
       {{-56, -6, 6, 31, -102}, {6, 56, 6, 31, -102}, {-56, -6, -31, -6, -102}, {6, 56, -31, -6, -102}}},
  };
  const double scale = 2 * 6.35 / 10;  // the frustum's 2n/(right − left), aspect 1
  auto Pixel = [&](double coordinate, double z) { return (1 + scale * coordinate / -z) * kSide / 2; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes = std::make_unique<Instance>(plugin, kSide, kSide);
    boxes->Set("Only front", 1.0f);
    boxes->Set("Count by X", 0.03f);  // 2.17: two boxes per row
    boxes->Set("Count by Y", 0.03f);
    boxes->Set("Count by Z", 0.0f);
    for (const auto& [name, value] : c.settings) boxes->Set(name, value);
    const std::vector<Rgba> pixels = Frame();
    int checked = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Inside some quad by more than a pixel, outside all by more than a
        // pixel, or too close to an edge to tell.
        bool inside = false, nearEdge = false;
        for (const Quad& q : c.quads) {
          const double l = Pixel(q.left, q.z), r = Pixel(q.right, q.z);
          const double b = Pixel(q.bottom, q.z), t = Pixel(q.top, q.z);
          const double px = x + 0.5, py = y + 0.5;
          if (px > l + 1 && px < r - 1 && py > b + 1 && py < t - 1) inside = true;
          else if (px > l - 1 && px < r + 1 && py > b - 1 && py < t + 1) nearEdge = true;
        }
        if (!inside && nearEdge) continue;
        ++checked;
        ASSERT_EQ(FrameNumber(pixels[y * kSide + x]), inside ? 3 : -1) << "pixel " << x << ", " << y;
      }
    EXPECT_GT(checked, kSide * kSide * 3 / 4);
  }
}

// Turning the grid lines up its layers or columns, each showing frames 32
// apart: seen from the side (90° about Y) the four layers stand next to each
// other, the front layer on the right; from below (90° about X) they stack with
// the front layer at the bottom; a quarter turn about Z stands the columns of
// "X1X2Y1Y2" on top of each other, the first column at the bottom.
TEST_F(BoxesRender, GridRotationLinesUpDelayedLayersAndColumns) {
  struct Case {
    const char* what;
    float mode;  // "Z1Z2Z3Z4" 0.4, "X1X2Y1Y2" 0.2
    const char* rotation;
    float countX;  // 0.1: four columns; 0.06: three, one of them on the middle column
    bool alongRow;  // read the middle row left to right, else the middle column bottom to top
    std::vector<int> frames;  // runs merged
  } cases[] = {
      {"layers, Rotate Y", 0.4f, "Rotate Y", 0.1f, true, {129 - 96, 129 - 64, 129 - 32, 129}},
      {"layers, Rotate X", 0.4f, "Rotate X", 0.06f, false, {129, 129 - 32, 129 - 64, 129 - 96}},
      {"columns, Rotate Z", 0.2f, "Rotate Z", 0.1f, false, {129, 129 - 32, 129 - 64, 129 - 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes = std::make_unique<Instance>(plugin, kSide, kSide);
    boxes->Set("Count by X", c.countX);
    boxes->Set("Delay mode", c.mode);
    boxes->Set("Delay value", 1.0f);
    boxes->Set(c.rotation, 0.75f);
    std::vector<Rgba> pixels;
    for (int k = 0; k <= 129; ++k) {
      input->Fill(FrameColour(k));
      pixels = Frame();
    }
    std::vector<int> seen;
    for (int i = 0; i < kSide; ++i) {
      int k = c.alongRow ? At(pixels, i, kSide / 2) : At(pixels, kSide / 2, i);
      if (k >= 0 && (seen.empty() || seen.back() != k)) seen.push_back(k);
    }
    EXPECT_EQ(seen, c.frames);
  }
}

TEST_F(BoxesRender, FacesSeenFromFrontAndBehind) {
  ShowOneLargeBoxOfQuadrants();

  struct Case {
    const char* what;
    float onlyFront, flipBack, turn;  // "RotateCube Y" 1.0 turns the box by 180°
    std::array<int, 4> topLeftToBottomRight;
  } cases[] = {
      {"front face", 0, 0, 0.5f, {1, 2, 3, 4}},
      {"front quad alone", 1, 0, 0.5f, {1, 2, 3, 4}},
      {"back face, picture turned by 180°", 0, 0, 1.0f, {4, 3, 2, 1}},
      {"back face with Flip back reads correctly", 0, 1, 1.0f, {1, 2, 3, 4}},
      {"front quad alone seen from behind, not culled", 1, 0, 1.0f, {2, 1, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes->Set("Only front", c.onlyFront);
    boxes->Set("Flip back", c.flipBack);
    boxes->Set("RotateCube Y", c.turn);
    EXPECT_EQ(Quadrants(Frame()), c.topLeftToBottomRight);
  }
}

// With a host depth test that keeps the farthest fragment, only culling keeps
// the turned box's far front face from covering its near back face.
TEST_F(BoxesRender, BackFacesAreCulled) {
  ShowOneLargeBoxOfQuadrants();
  boxes->Set("RotateCube Y", 1.0f);
  target->Clear();
  glClearDepth(0.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_GREATER);
  // Straight through plugMain: Process would put the depth function back to its default first.
  glViewport(0, 0, target->Width(), target->Height());
  FFGLTextureStruct* inputs[] = {input->Struct()};
  ProcessOpenGLStruct frame{1, inputs, target->Framebuffer()};
  EXPECT_EQ(boxes->ProcessRaw(&frame), FF_SUCCESS);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  // The back face, picture turned by 180°; the front face would show {2, 1, 4, 3}.
  EXPECT_EQ(Quadrants(target->Read()), (std::array<int, 4>{4, 3, 2, 1}));
}

TEST_F(BoxesRender, DrawsWithTheFrustumAndBoxScaleAndLeavesTheDefaults) {
  input->Fill(FrameColour(5));
  boxes->Set("Front shift", 1.0f);  // moves the front quad into the box centre, with "Only front" alone
  for (float onlyFront : {0.0f, 1.0f}) {
    SCOPED_TRACE(onlyFront ? "Only front" : "whole boxes");
    boxes->Set("Only front", onlyFront);
    Frame();
    const int viewport[4] = {0, 0, kSide, kSide};
    ExpectDefaultGlState(target->Framebuffer(), viewport);
    const DrawMatrices& draw = LastDraw();
    EXPECT_NEAR(draw.projection[0], 2 * 6.35 / 10, 1e-5);  // aspect 1
    EXPECT_NEAR(draw.projection[5], 2 * 6.35 / 10, 1e-5);
    EXPECT_FLOAT_EQ(draw.modelview[0], 25.0f);
    EXPECT_FLOAT_EQ(draw.modelview[5], 25.0f);
    EXPECT_FLOAT_EQ(draw.modelview[10], 25.0f);
    EXPECT_FLOAT_EQ(draw.modelview[14], onlyFront ? -12.5f : 0.0f);
  }
}

// The frustum and the box orientation of the draw, for the
// parameters that reach only the matrices. The modelview is Rx·Ry·Rz·scale
// (25, 25, 25 at the defaults and aspect 1): a quarter turn shows up as a
// column of the scale moved to another axis.
TEST_F(BoxesRender, FovAndBoxRotationsReachTheMatrices) {
  input->Fill(FrameColour(5));
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<std::pair<int, float>> projection, modelview;  // (element, value), column-major
  } cases[] = {
      {"Fov 1: near plane 25.1", {{"Fov", 1.0f}}, {{0, 5.02f}, {5, 5.02f}}, {{0, 25}, {5, 25}, {10, 25}}},
      {"Fov 0: near plane 0.1", {{"Fov", 0.0f}}, {{0, 0.02f}, {5, 0.02f}}, {}},
      {"RotateCube X 0.75: y to z", {{"RotateCube X", 0.75f}}, {}, {{0, 25}, {5, 0}, {6, 25}, {9, -25}}},
      {"RotateCube Y 0.75: z to x", {{"RotateCube Y", 0.75f}}, {}, {{5, 25}, {8, 25}, {2, -25}}},
      {"RotateCibe Z 0.75: x to y", {{"RotateCibe Z", 0.75f}}, {}, {{10, 25}, {1, 25}, {4, -25}}},
      {"X then Y: Rx·Ry takes x to −z, then to y", {{"RotateCube X", 0.75f}, {"RotateCube Y", 0.75f}}, {},
       {{1, 25}, {2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes = std::make_unique<Instance>(plugin, kSide, kSide);
    for (const auto& [name, value] : c.settings) boxes->Set(name, value);
    Frame();
    const float* projection = LastDraw().projection;
    const float* modelview = LastDraw().modelview;
    for (const auto& [i, value] : c.projection) EXPECT_NEAR(projection[i], value, 1e-5) << "projection " << i;
    for (const auto& [i, value] : c.modelview) EXPECT_NEAR(modelview[i], value, 1e-4) << "modelview " << i;
  }
}

// Multisampled edges resolve to pixels only partly covered by a box.
int PartlyCovered(const std::vector<Rgba>& pixels) {
  int n = 0;
  for (Rgba p : pixels) n += p.a > 0 && p.a < 255;
  return n;
}

TEST_F(BoxesRender, SmoothEdgesDrawsThroughTheMultisampledTarget) {
  if (!MultisampleTarget::Usable()) GTEST_SKIP() << "no multisampled renderbuffers on this driver";
  input->Fill(FrameColour(7));
  EXPECT_EQ(PartlyCovered(Frame()), 0);
  boxes->Set("Smooth edges", 1.0f);
  std::vector<Rgba> pixels = Frame();
  EXPECT_GT(PartlyCovered(pixels), 100);
  std::map<int, int> shown;
  for (Rgba p : pixels) ++shown[FrameNumber(p)];
  EXPECT_GT(shown[7], 1500);
  const int viewport[4] = {0, 0, kSide, kSide};
  ExpectDefaultGlState(target->Framebuffer(), viewport);
}

}  // namespace
