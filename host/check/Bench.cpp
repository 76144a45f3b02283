/*
 * Gives the groups of checks their common tools: reporting a list of faults as one check, loading
 * a plugin on its own context, and drawing a predictable moving picture through one instance. A
 * Drawing owns its target, inputs and instance; a frame goes from upload through clear and time to
 * the plugin's draw call. A check point precedes each plugin call made here, so that a crash or
 * hang can be traced to it.
 */
#include "check/Bench.h"

#include <algorithm>
#include <cstdlib>

#include "check/CheckPoint.h"

void GroupReport::Expect(const std::string& name, const std::vector<std::string>& faults,
                         const std::string& passMessage) const {
  if (faults.empty())
    Add(name, CheckStatus::kPass, passMessage);
  else
    Add(name, CheckStatus::kFail, FaultsLine(faults));
}

// Five faults a to e give "a; b; c; and 2 more".
std::string FaultsLine(const std::vector<std::string>& faults) {
  std::string line;
  for (size_t i = 0; i < std::min<size_t>(3, faults.size()); ++i) line += (i ? "; " : "") + faults[i];
  if (faults.size() > 3) line += "; and " + std::to_string(faults.size() - 3) + " more";
  return line;
}

namespace {

int MinimumInputs(const Plugin& plugin) {
  // A plugin that does not answer gets no input if it is a source, else one. The cap of 8 keeps an
  // absurd answer from creating that many textures.
  const FFUInt32 minimum = plugin.Capability(FF_CAP_MINIMUMINPUTFRAMES);
  if (minimum == FF_FAIL) return plugin.Information().type == FF_SOURCE ? 0 : 1;
  return static_cast<int>(std::min<FFUInt32>(minimum, 8));
}

}  // namespace

// The members are built in their declared order: the plugin needs the context, and the input count
// needs the plugin. They end in reverse, so the plugin is deinitialised while the context still
// exists.
Bench::Bench(const std::string& path, GlProfile profile)
    : context(profile), plugin(path), inputs(MinimumInputs(plugin)) {}

std::vector<Rgba> MovingPicture(int width, int height, int frame) {
  std::vector<Rgba> pixels(static_cast<size_t>(width) * height);
  // At width 640, frame 100 puts the bar at 700 % 640 = 60, covering x from 21 to 99.
  const int bar = (frame * 7) % std::max(width, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool onBar = std::abs(x - bar) < std::max(1, width / 16);
      pixels[static_cast<size_t>(y) * width + x] = {
          static_cast<uint8_t>(onBar ? 255 : x * 255 / std::max(width - 1, 1)),
          static_cast<uint8_t>(y * 255 / std::max(height - 1, 1)), static_cast<uint8_t>((frame * 37) & 255), 255};
    }
  return pixels;
}

Drawing::Drawing(const Bench& bench, int width, int height, bool powerOfTwoInputs)
    : width(width), height(height), target(width, height) {
  for (int i = 0; i < bench.inputs; ++i)
    inputs.push_back(std::make_unique<InputTexture>(width, height, powerOfTwoInputs));
  // The target is bound and the viewport set before instantiation, so the plugin finds both in
  // place.
  BindFramebuffer(target.Framebuffer());
  glViewport(0, 0, width, height);
  CheckPoint("FF_INSTANTIATEGL " + SizeText(width, height));
  instance = std::make_unique<Instance>(bench.plugin, width, height);
}

FFResult Drawing::Frame(int k) {
  Upload(k);
  return FrameFrom(k, Inputs());
}

void Drawing::Upload(int k) {
  if (inputs.empty()) return;
  const std::vector<Rgba> picture = MovingPicture(width, height, k);
  for (auto& input : inputs) input->Upload(reinterpret_cast<const uint8_t*>(picture.data()));
}

std::vector<FFGLTextureStruct*> Drawing::Inputs() {
  std::vector<FFGLTextureStruct*> textures;
  for (auto& input : inputs) textures.push_back(input->Struct());
  return textures;
}

// Uploads nothing, so the textures must already hold their picture. Not to be called after
// Release, which leaves no instance.
FFResult Drawing::FrameFrom(int k, const std::vector<FFGLTextureStruct*>& textures) {
  target.Clear(kClearColour);
  CheckPoint("FF_SETTIME", k);
  // Frame 90 is drawn at 1.5 s.
  instance->Tick(k / 60.0, 120);
  CheckPoint("FF_PROCESSOPENGL", k);
  return instance->Process(textures, target.Framebuffer());
}

void Drawing::Release() {
  CheckPoint("FF_DEINSTANTIATEGL");
  instance.reset();
}

int LargestDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  // Pictures of different sizes count as differing by the most a channel can.
  if (a.size() != b.size()) return 255;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i)
    largest = std::max({largest, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                        std::abs(a[i].a - b[i].a)});
  return largest;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
