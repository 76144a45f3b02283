// GlTest.h — what the GL tests share: one Mesa context per test binary, the
// frame-numbered input colours, a snapshot of the GL state a frame leaves
// behind, and where the built plugins are.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GlContext.h"
#include "core/Plugin.h"
#include "core/Textures.h"

GlContext& SharedContext();
// The context the most used FFGL 2 host gives its plugins (GlProfile::kCore41):
// anything the core profile removed fails in it. One per test binary too.
GlContext& SharedCoreContext();

// The context is made current in the constructor, so a fixture's own GL members
// (textures, targets, instances) are built on it.
class GlTest : public ::testing::Test {
 protected:
  GlTest() { SharedContext().MakeCurrent(); }
};

// "QZTunnel" → build/plugins/QZTunnel.so, "QZPassThrough" → build/test-plugins/QZPassThrough.so
std::string PluginPath(const std::string& name);

// One instance of a built plugin that draws into a target of its viewport's
// size from an input of the same size, as a host drives it.
class PluginFrames : public GlTest {
 protected:
  PluginFrames(const std::string& pluginName, int width, int height)
      : plugin(PluginPath(pluginName)), width(width), height(height) {}
  void SetUp() override;
  void TearDown() override;

  void Set(const std::string& name, float value) { ASSERT_EQ(effect->Set(name, value), FF_SUCCESS) << name; }
  // One frame of the input filled with colour over a cleared target; the
  // pixels read back, bottom row first.
  std::vector<Rgba> Frame(Rgba colour);

  Plugin plugin;
  const int width, height;
  std::unique_ptr<InputTexture> input;
  std::unique_ptr<RenderTarget> target;
  std::unique_ptr<Instance> effect;
};
// A plugin instantiated in a child process (instantiate_probe), so that Mesa
// reads the environment given ("MESA_GL_VERSION_OVERRIDE=1.4"): its exit status
// (0 instantiated, 1 refused, -1 crashed), all it printed, and the lines of
// that which ShowError wrote.
struct ProbeResult {
  int status;
  std::string output;
  std::string errorLines;
};
ProbeResult InstantiateInChild(const std::string& environment, const std::string& pluginPath);

// The functions and objects a shared library exports, read from its dynamic
// symbol table as `stargarden check` reads them (core/Exports.h).
std::vector<std::string> ExportedFunctions(const std::string& path);

// Frame k as a solid colour: k's low five bits in the top of red, the next five
// in the top of green, each at the centre of a 5-bit step so it survives the
// history's GL_RGB5_A1 texels; blue is high so a frame never reads as empty.
Rgba FrameColour(int k);
// The frame number a pixel shows, or -1 for a pixel that shows no frame.
int FrameNumber(Rgba pixel);

// The information record every plugin of the pack carries: API 1.0, version
// 1.0, an effect with exactly one input, the pack's description and an about text.
void ExpectPackInformation(const Plugin& plugin);

// The parameter table a plugin declares, in index order: names, types and defaults.
struct ExpectedParameter {
  const char* name;
  FFUInt32 type;
  float defaultValue;
};
void ExpectParameterTable(const Plugin& plugin, const std::vector<ExpectedParameter>& rows);

// A parameter set by name through plugMain, and what the plugin then reads back
// and displays for it (nullopt: no display text).
struct ParameterCase {
  const char* name;
  float value, readBack;
  std::optional<std::string> display;
};
void ExpectSetReadBackAndDisplay(const Plugin& plugin, Instance& instance, const ParameterCase& parameter);

struct GlState {
  int program, texture3D, texture2D, activeUnit, arrayBuffer, framebuffer, matrixMode;
  bool texture3DEnabled, texture2DEnabled, depthTest, blend, cullFace;
  bool vertexArray, texCoordArray, colorArray, attribArray1;
  int viewport[4];
};
GlState ReadGlState();

// What a frame must leave: OpenGL at its defaults (identity matrices with the
// modelview selected, no texture enabled or bound on units 0 and 1 with unit 0
// active, no blending with the default function and equation, no depth test or
// culling, hints at GL_DONT_CARE, point size and line width 1, polygons filled,
// no smoothing, no program, no buffer, no client array) with the host's
// framebuffer and viewport.
void ExpectDefaultGlState(GLuint hostFramebuffer, const int viewport[4]);
