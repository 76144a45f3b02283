// The checks every effect of the pack passes, run over each effect of the list
// through plugMain on the Mesa context, as a host drives it.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GlTest.h"
#include "Parameters.h"
#include "core/Settings.h"
#include "render/Effects.h"
#include "render/Gallery.h"

namespace {

using Settings = std::vector<std::pair<std::string, float>>;

// The ids and names hosts and their saved sets know the pack's effects by:
// each effect of the list keeps its own. A new effect needs no row here; its
// id has only to be its own (checked over the whole list below).
struct Identity {
  const char* id;
  const char* name;
};
const std::map<std::string, Identity> kIdentities = {
    {"tunnel", {"QZTU", "QZTunnel"}},         {"boxes", {"QZBO", "QZArrayOfBoxes"}},
    {"screens", {"QZAS", "QZArrayOfScreens"}}, {"spheres", {"QZVX", "QZMultiSphere"}},
    {"fountain", {"QZSC", "QZFontanOfScreen"}}, {"voxels", {"QZVO", "QZArrayOfVoxels"}},
};

// Settings besides "Smooth edges" and the gallery's that change how a frame
// draws, where an effect has them; the checks draw these variants too.
const std::map<std::string, std::vector<Settings>> kMoreVariants = {
    {"tunnel", {{{"Mirror mode", 1}, {"H\\V texture", 1}}}},
    {"boxes", {{{"Only front", 1}, {"Front shift", 1}}, {{"Flip back", 1}}}},
    {"screens", {{{"Blend mode", 0.5f}}, {{"Blend mode", 1}}, {{"Autosize", 0}}}},
    {"spheres", {{{"Draw mode", 0.2f}}, {{"Draw mode", 0.3f}}, {{"Draw mode", 0.45f}}, {{"Draw mode", 0.6f}},
                 {{"Draw mode", 0.75f}}, {{"Draw mode", 1}}, {{"Blend type", 0}},
                 {{"Blend type", 1}, {"Draw mode", 0.2f}}, {{"Blend type", 1}, {"Draw mode", 0.75f}},
                 {{"Draw back", 1}, {"Noise", 0.5f}}, {{"Position by Z", 1}}}},
    {"fountain", {{{"Blend", 0}}, {{"Freeze", 1}, {"Blend", 0}}}},
    {"voxels", {{{"Blend type", 0}}, {{"Blend type", 1}}, {{"Point form", 1}}, {{"Point form", 1}, {"Smooth edges", 1}},
                {{"Freeze", 1}, {"Fade", 1}, {"Randomize", 0.5f}}}},
};

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const Effect& e : Effects()) names.push_back(e.name);
  return names;
}

std::string FileOf(const std::string& effect) {
  for (const Effect& e : Effects())
    if (e.name == effect) return std::string(STARGARDEN_PLUGIN_DIR) + "/" + e.file;
  return "";
}

class EveryPlugin : public GlTest, public testing::WithParamInterface<std::string> {
 protected:
  bool HasParameter(const std::string& name) const {
    for (const ParameterInfo& p : plugin.Parameters())
      if (p.name == name) return true;
    return false;
  }

  // Every way of drawing the effect the checks go through: its defaults, with
  // smooth edges, the gallery's pictures (a ramp at its start) and its own variants.
  std::vector<Settings> Variants() const {
    std::vector<Settings> all = {{}};
    if (HasParameter("Smooth edges")) all.push_back({{"Smooth edges", 1}});
    for (const GalleryVariant& picture : GalleryVariants(GetParam())) {
      Settings settings;
      for (const std::string& text : picture.settings) {
        const Setting s = ParseSetting(text);
        settings.push_back({s.name, s.start});
      }
      all.push_back(settings);
    }
    const auto more = kMoreVariants.find(GetParam());
    if (more != kMoreVariants.end()) all.insert(all.end(), more->second.begin(), more->second.end());
    return all;
  }

  // One frame as a host in a chain draws it: its framebuffer and a viewport
  // that is not at the origin bound, and nothing else reset.
  FFResult Frame(Instance& instance, InputTexture& input, RenderTarget& target, const int viewport[4]) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.Framebuffer());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    FFGLTextureStruct* inputs[] = {input.Struct()};
    ProcessOpenGLStruct frame{1, inputs, target.Framebuffer()};
    return instance.ProcessRaw(&frame);
  }

  Plugin plugin{FileOf(GetParam())};
};

TEST_P(EveryPlugin, CarriesThePacksInformationAndExportsOnlyPlugMain) {
  ExpectPackInformation(plugin);
  const PluginInformation info = plugin.Information();
  const auto known = kIdentities.find(GetParam());
  if (known != kIdentities.end()) {
    EXPECT_EQ(info.id, known->second.id);
    EXPECT_EQ(info.name, known->second.name);
  }
  EXPECT_EQ(ExportedFunctions(plugin.Path()), std::vector<std::string>{"plugMain"});
}

TEST_P(EveryPlugin, ReadsBackEveryDefaultAfterInstantiation) {
  Instance instance(plugin, 64, 48);
  for (const ParameterInfo& p : plugin.Parameters()) {
    SCOPED_TRACE(p.name);
    if (p.type == FF_TYPE_BOOLEAN) {
      EXPECT_EQ(instance.GetBits(p.index), FloatBits(p.defaultValue));
    } else {
      // Counts and modes read back their quantised value, a step at most below
      // (no count whose default lies between steps has fewer than 27 steps).
      const float v = instance.Get(p.index);
      EXPECT_LE(v, p.defaultValue);
      EXPECT_GT(v, p.defaultValue - 1.0f / 27);
    }
  }
}

TEST_P(EveryPlugin, AFrameWithoutInputFailsAndChangesNothing) {
  InputTexture input(64, 48);
  input.Fill(FrameColour(3));
  RenderTarget target(64, 48);
  Instance instance(plugin, 64, 48);
  const int viewport[4] = {0, 0, 64, 48};
  ASSERT_EQ(Frame(instance, input, target, viewport), FF_SUCCESS);
  const std::vector<Rgba> picture = target.Read();

  // Host state that no failed frame may touch.
  glViewport(3, 4, 50, 40);
  glMatrixMode(GL_PROJECTION);
  glEnable(GL_BLEND);
  const GlState before = ReadGlState();
  ProcessOpenGLStruct noInputs{0, nullptr, target.Framebuffer()};
  EXPECT_EQ(instance.ProcessRaw(&noInputs), FF_FAIL);
  FFGLTextureStruct* none = nullptr;
  ProcessOpenGLStruct nullInput{1, &none, target.Framebuffer()};
  EXPECT_EQ(instance.ProcessRaw(&nullInput), FF_FAIL);
  const GlState after = ReadGlState();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_BLEND);
  EXPECT_EQ(after.matrixMode, before.matrixMode);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.framebuffer, before.framebuffer);
  EXPECT_EQ(std::vector<int>(after.viewport, after.viewport + 4), std::vector<int>(before.viewport, before.viewport + 4));
  const std::vector<Rgba> now = target.Read();
  EXPECT_TRUE(std::equal(now.begin(), now.end(), picture.begin(),
                         [](Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }));
}

TEST_P(EveryPlugin, EveryVariantRaisesNoErrorAndLeavesOpenGLAtItsDefaultsWithTheHostsFramebufferAndViewport) {
  InputTexture input(80, 60);
  RenderTarget target(100, 90);
  const int viewport[4] = {7, 5, 90, 80};
  for (const Settings& settings : Variants()) {
    std::string what;
    for (const auto& [name, value] : settings) what += name + "=" + std::to_string(value) + " ";
    SCOPED_TRACE(what.empty() ? "defaults" : what);
    Instance instance(plugin, viewport[2], viewport[3]);
    for (const auto& [name, value] : settings) ASSERT_EQ(instance.Set(name, value), FF_SUCCESS) << name;
    for (int k = 0; k < 3; ++k) {  // the first frame builds what later frames reuse
      input.Fill(FrameColour(k));
      while (glGetError() != GL_NO_ERROR) {
      }
      ASSERT_EQ(Frame(instance, input, target, viewport), FF_SUCCESS);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a host checking for errors would blame itself";
      ExpectDefaultGlState(target.Framebuffer(), viewport);
    }
  }
}

TEST_P(EveryPlugin, InstantiationKeepsTheHostsFramebufferAndViewport) {
  RenderTarget host(32, 32);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, host.Framebuffer());
  glViewport(1, 2, 30, 29);
  auto expectHostState = [&] {
    GlState s = ReadGlState();
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
    EXPECT_EQ(s.framebuffer, static_cast<int>(host.Framebuffer()));
    EXPECT_EQ(read, static_cast<int>(host.Framebuffer()));
    EXPECT_EQ(std::vector<int>(s.viewport, s.viewport + 4), (std::vector<int>{1, 2, 30, 29}));
  };
  auto instance = std::make_unique<Instance>(plugin, 30, 29);
  expectHostState();
  instance.reset();
  expectHostState();
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The next plugin of a host's chain draws with whatever the effect left: a
// pass-through that trusts OpenGL's defaults must draw what it draws alone.
TEST_P(EveryPlugin, APassThroughAfterTheEffectDrawsAsInAFreshContext) {
  Plugin passThroughPlugin(PluginPath("QZPassThrough"));
  InputTexture input(64, 48), second(64, 48);
  input.Fill(FrameColour(11));
  second.Fill(FrameColour(21));
  RenderTarget effectTarget(64, 48), target(64, 48);
  const int viewport[4] = {0, 0, 64, 48};
  Instance passThrough(passThroughPlugin, 64, 48);
  target.Clear();
  ASSERT_EQ(Frame(passThrough, second, target, viewport), FF_SUCCESS);
  const std::vector<Rgba> alone = target.Read();

  for (const Settings& settings : Variants()) {
    Instance effect(plugin, 64, 48);
    for (const auto& [name, value] : settings) ASSERT_EQ(effect.Set(name, value), FF_SUCCESS) << name;
    ASSERT_EQ(Frame(effect, input, effectTarget, viewport), FF_SUCCESS);
    target.Clear();
    ASSERT_EQ(Frame(passThrough, second, target, viewport), FF_SUCCESS);
    const std::vector<Rgba> chained = target.Read();
    int differing = 0;
    for (size_t i = 0; i < chained.size(); ++i)
      differing += chained[i].r != alone[i].r || chained[i].g != alone[i].g || chained[i].b != alone[i].b;
    EXPECT_EQ(differing, 0) << "after " << settings.size() << " settings";
  }
}

// Where a picture's drawn pixels lie: bounding box and count.
struct Coverage {
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1, count = 0;
};
Coverage Covered(const std::vector<Rgba>& pixels, int width) {
  Coverage c;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i].r + pixels[i].g + pixels[i].b < 30) continue;
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    c.left = std::min(c.left, x), c.right = std::max(c.right, x);
    c.bottom = std::min(c.bottom, y), c.top = std::max(c.top, y);
    ++c.count;
  }
  return c;
}

TEST_P(EveryPlugin, SmoothEdgesDrawTheSceneWhereItGoesInAViewportOfAnotherSize) {
  if (!HasParameter("Smooth edges")) GTEST_SKIP() << "no smooth edges";
  InputTexture input(320, 240);
  RenderTarget target(641, 363);
  const int viewport[4] = {0, 0, 641, 363};
  std::vector<Coverage> coverage;
  for (float smooth : {0.0f, 1.0f}) {
    Instance instance(plugin, 641, 363);
    ASSERT_EQ(instance.Set("Smooth edges", smooth), FF_SUCCESS);
    target.Clear();
    for (int k = 0; k < 2; ++k) {
      input.Fill(FrameColour(k + 8));
      ASSERT_EQ(Frame(instance, input, target, viewport), FF_SUCCESS);
    }
    ExpectDefaultGlState(target.Framebuffer(), viewport);
    coverage.push_back(Covered(target.Read(), 641));
  }
  const Coverage& plain = coverage[0];
  const Coverage& smooth = coverage[1];
  ASSERT_GT(plain.count, 1000);
  EXPECT_NEAR(smooth.left, plain.left, 2);
  EXPECT_NEAR(smooth.right, plain.right, 2);
  EXPECT_NEAR(smooth.bottom, plain.bottom, 2);
  EXPECT_NEAR(smooth.top, plain.top, 2);
  EXPECT_NEAR(smooth.count, plain.count, plain.count / 20);
}

// Every gallery setting names a parameter the built effect really has.
// OpenGL 1.4 has no buffer functions under their 1.5 names, whatever its
// extensions say: every effect refuses it with the buffer-object line and
// does not call through a missing entry point.
TEST_P(EveryPlugin, AnOpenGL14DriverIsRefusedWithTheErrorLineInsteadOfACrash) {
  const ProbeResult result = InstantiateInChild("MESA_GL_VERSION_OVERRIDE=1.4", FileOf(GetParam()));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(result.errorLines, "Error: GL_ARB_vertex_buffer_object Extensions not support.\n");
}

TEST_P(EveryPlugin, GallerySettingsNameItsParameters) {
  for (const GalleryVariant& picture : GalleryVariants(GetParam()))
    for (const std::string& text : picture.settings) EXPECT_TRUE(HasParameter(ParseSetting(text).name)) << text;
}

// Hosts tell plugins apart by id: no two effects of the list share one.
TEST(ThePack, EveryEffectHasAnIdOfItsOwn) {
  std::map<std::string, std::string> owners;
  for (const Effect& e : Effects()) {
    const std::string id = Plugin(FileOf(e.name)).Information().id;
    const auto [owner, added] = owners.emplace(id, e.name);
    EXPECT_TRUE(added) << e.name << " has the id " << id << " of " << owner->second;
  }
  EXPECT_EQ(owners.size(), Effects().size());
}

INSTANTIATE_TEST_SUITE_P(Pack, EveryPlugin, testing::ValuesIn(EffectNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
