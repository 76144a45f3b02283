// Bench.h — what the groups of checks share: a group's report, the plugin
// loaded on a context of its own as a host loads it, a moving test input, and
// one instance drawing frames of it into its own target.
//
//   Bench bench(path);                       // throws PluginError when the plugin does not start
//   Drawing drawing(bench, 640, 360);
//   drawing.Frame(1);                        // FF_PROCESSOPENGL of moving picture 1
//   std::vector<Rgba> picture = drawing.Picture();
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/Check.h"
#include "core/GlContext.h"
#include "core/Plugin.h"
#include "core/Report.h"
#include "core/Textures.h"
#include "core/Types.h"

using Figures = std::vector<std::pair<std::string, double>>;

// The checks of one group, each reported as it ends.
class GroupReport {
 public:
  explicit GroupReport(std::string group) : group(std::move(group)) {}
  void Add(const std::string& name, CheckStatus status, const std::string& message, Figures figures = {}) const {
    Report(CheckRecord{group, name, status, message, std::move(figures)});
  }
  // Passes when faults is empty, else fails with the first faults.
  void Expect(const std::string& name, const std::vector<std::string>& faults, const std::string& passMessage) const;

 private:
  std::string group;
};

// The target is cleared to this before every frame: a plugin that leaves it
// draws nothing.
inline constexpr Rgba kClearColour{1, 2, 3, 4};

struct Bench {
  explicit Bench(const std::string& path, GlProfile profile = GlProfile::kCompatibility);
  FFUInt32 Generation() const { return plugin.ApiMajor(); }

  GlContext context;
  Plugin plugin;
  int inputs;  // how many input textures a frame gets: the plugin's minimum
};

// Frame k of the moving test input: a gradient with a bar that travels and
// colours that change every frame, so no two frames and no two places match.
std::vector<Rgba> MovingPicture(int width, int height, int frame);

// One instance of the bench's plugin with its target and inputs of its size.
class Drawing {
 public:
  Drawing(const Bench& bench, int width, int height, bool powerOfTwoInputs = false);
  // Moving picture k into every input, the time and beat of frame k, the
  // target cleared to kClearColour, FF_PROCESSOPENGL.
  FFResult Frame(int k);
  // Frame's first step, for a caller that times the rest: moving picture k into every input.
  void Upload(int k);
  std::vector<FFGLTextureStruct*> Inputs();
  // The same frame from these textures instead of the inputs.
  FFResult FrameFrom(int k, const std::vector<FFGLTextureStruct*>& textures);
  std::vector<Rgba> Picture() const { return target.Read(); }
  Instance& Effect() { return *instance; }
  // FF_DEINSTANTIATEGL now rather than with the drawing.
  void Release();
  RenderTarget& Target() { return target; }
  InputTexture& Input(int i) { return *inputs[i]; }
  int Width() const { return width; }
  int Height() const { return height; }

 private:
  int width, height;
  std::vector<std::unique_ptr<InputTexture>> inputs;
  RenderTarget target;
  std::unique_ptr<Instance> instance;
};

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b);
// "640x360"
std::string SizeText(int width, int height);
// Faults as one line: the first three, and how many more.
std::string FaultsLine(const std::vector<std::string>& faults);
