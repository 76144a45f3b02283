// The pictures of each FFGL 2.1 form against its 1.5 form, and against itself
// in a compatibility context: every gallery
// setting of the list of effects, the defaults, "Smooth edges" (the
// multisampled target) in the effects that have it, and the settings that take
// other means in the core profile, from frame-numbered inputs,
// in the 4.1 core forward-compatible context and the compatibility context.
// Each comparison is also written side by side (1.5 left, 2.1 right) to
// build/ffgl2-pictures/, for a look at what differs.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Ffgl2Forms.h"
#include "Ffgl2Host.h"
#include "GlTest.h"
#include "media/Media.h"
#include "render/Gallery.h"

namespace {

constexpr int kWidth = 320, kHeight = 180, kFrames = 30;

// Frame k: its number in red and green as FrameColour writes it, and a ramp in
// blue, so a delay and a texture coordinate both show in the picture.
std::vector<Rgba> InputFrame(int k) {
  std::vector<Rgba> pixels(kWidth * kHeight);
  const Rgba number = FrameColour(k);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels[y * kWidth + x] = {number.r, number.g, static_cast<uint8_t>(64 + 191 * (x + y) / (kWidth + kHeight)), 255};
  return pixels;
}

// "Name=value" or a ramp "Name=start:end" across the frames.
struct Setting {
  std::string name;
  float start, end;
  float At(int frame) const { return start + (end - start) * frame / (kFrames - 1); }
};

std::vector<Setting> Parse(const std::vector<std::string>& texts) {
  std::vector<Setting> settings;
  for (const std::string& text : texts) {
    const size_t equals = text.rfind('=');
    const std::string value = text.substr(equals + 1);
    const size_t colon = value.find(':');
    const float start = std::stof(value.substr(0, colon));
    settings.push_back({text.substr(0, equals), start, colon == std::string::npos ? start : std::stof(value.substr(colon + 1))});
  }
  return settings;
}

struct Difference {
  double meanPerChannel = 0;   // mean absolute difference, levels, over every channel of every pixel
  double within8 = 1;          // share of pixels whose channels all differ by at most 8 levels
  double drawnWithin8 = 1;     // the same among the pixels either form drew (not transparent black)
  double drawn = 0;            // share of pixels either form drew
};

Difference Compare(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  Difference d;
  long total = 0, close = 0, drawn = 0, drawnClose = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int diffs[4] = {std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                          std::abs(a[i].a - b[i].a)};
    int worst = 0;
    for (int c : diffs) total += c, worst = std::max(worst, c);
    close += worst <= 8;
    if (a[i].r | a[i].g | a[i].b | a[i].a | b[i].r | b[i].g | b[i].b | b[i].a) ++drawn, drawnClose += worst <= 8;
  }
  d.meanPerChannel = static_cast<double>(total) / (a.size() * 4);
  d.within8 = static_cast<double>(close) / a.size();
  d.drawn = static_cast<double>(drawn) / a.size();
  d.drawnWithin8 = drawn ? static_cast<double>(drawnClose) / drawn : 1.0;
  return d;
}

void WriteSideBySide(const std::string& name, const std::vector<Rgba>& classic, const std::vector<Rgba>& core) {
  const std::string folder = std::string(STARGARDEN_FFGL2_PLUGIN_DIR) + "/../ffgl2-pictures";
  mkdir(folder.c_str(), 0755);
  Image image(2 * kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      memcpy(&image.rgba[(y * 2 * kWidth + x) * 4], &classic[y * kWidth + x], 4);
      memcpy(&image.rgba[(y * 2 * kWidth + kWidth + x) * 4], &core[y * kWidth + x], 4);
    }
  MediaWriter writer(folder + "/" + name + ".png", 2 * kWidth, kHeight, 30, 1);
  writer.Write(image);
  writer.Finish();
}

struct Picture {
  Ffgl2Form form;
  std::string label;
  std::vector<std::string> settings;
};

// Beyond the gallery, the settings a form draws by other means in the core
// profile: points of each kind and size, wide lines, multisampling.
const std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> kCoreMeans = {
    {"voxels",
     {{"small discs", {"Point form=1", "Point Size=0.1"}},
      {"multisampled discs", {"Point form=1", "Smooth edges=1"}}}},
    {"spheres",
     {{"smoothed points", {"Draw mode=0.15"}},
      {"multisampled smoothed points", {"Draw mode=0.15", "Smooth edges=1"}},
      {"rings", {"Draw mode=0.3"}},
      {"outlined quads", {"Draw mode=0.6"}},
      {"filled quads", {"Draw mode=0.75", "Blend type=1"}},
      {"random lines", {"Draw mode=0.9"}},
      {"multisampled lines", {"Draw mode=0.45", "Smooth edges=1"}}}},
};

std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  for (const Ffgl2Form& form : Ffgl2Forms()) {
    pictures.push_back({form, "defaults", {}});
    pictures.push_back({form, "smooth edges", {"Smooth edges=1"}});
    for (const GalleryVariant& variant : GalleryVariants(form.effect))
      pictures.push_back({form, variant.label, variant.settings});
    const auto extra = kCoreMeans.find(form.effect);
    if (extra == kCoreMeans.end()) continue;
    for (const auto& [label, settings] : extra->second) pictures.push_back({form, label, settings});
  }
  return pictures;
}

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.form.plugin << " " << picture.label; }

std::string PictureName(const testing::TestParamInfo<Picture>& info) {
  std::string name = info.param.form.plugin + "_" + info.param.label;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Pictures2 : public testing::TestWithParam<Picture> {};

// The frames a plugin draws in the host's compatibility context.
std::vector<std::vector<Rgba>> CompatibilityFrames(const std::string& path, const std::vector<Setting>& settings) {
  std::vector<std::vector<Rgba>> frames;
  SharedContext().MakeCurrent();
  Plugin plugin(path);
  InputTexture input(kWidth, kHeight, false);
  RenderTarget target(kWidth, kHeight);
  Instance effect(plugin, kWidth, kHeight);
  for (int k = 0; k < kFrames; ++k) {
    for (const Setting& s : settings) EXPECT_EQ(effect.Set(s.name, s.At(k)), FF_SUCCESS) << s.name;
    input.Upload(reinterpret_cast<const uint8_t*>(InputFrame(k).data()));
    target.Clear();
    EXPECT_EQ(effect.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
    frames.push_back(target.Read());
  }
  return frames;
}

TEST_P(Pictures2, MatchThe15Form) {
  const Picture& picture = GetParam();
  const std::vector<Setting> settings = Parse(picture.settings);
  {
    SharedContext().MakeCurrent();
    Plugin plugin(PluginPath(picture.form.classic));
    for (const Setting& s : settings)
      if (std::none_of(plugin.Parameters().begin(), plugin.Parameters().end(),
                       [&](const ParameterInfo& p) { return p.exactName == s.name; }))
        GTEST_SKIP() << picture.form.classic << " has no \"" << s.name << "\"";
  }
  const std::vector<std::vector<Rgba>> classicFrames = CompatibilityFrames(PluginPath(picture.form.classic), settings);
  std::vector<std::vector<Rgba>> coreFrames;
  SharedCoreContext().MakeCurrent();
  {
    Ffgl2Plugin plugin(Ffgl2PluginPath(picture.form.plugin));
    CoreInput input(kWidth, kHeight);
    CoreTarget target(kWidth, kHeight);
    Ffgl2Instance effect(plugin, target);
    for (int k = 0; k < kFrames; ++k) {
      for (const Setting& s : settings) ASSERT_EQ(effect.Set(s.name, s.At(k)), FF_SUCCESS) << s.name;
      input.Upload(InputFrame(k));
      target.Clear();
      ASSERT_EQ(effect.Process(input), FF_SUCCESS);
      coreFrames.push_back(target.Read());
    }
  }
  // A host may run the 2.1 form in a compatibility context, as stargarden does:
  // the very same pixels.
  const std::vector<std::vector<Rgba>> inCompatibility =
      CompatibilityFrames(Ffgl2PluginPath(picture.form.plugin), settings);
  for (int k = 0; k < kFrames; ++k)
    EXPECT_EQ(Compare(inCompatibility[k], coreFrames[k]).meanPerChannel, 0.0) << "frame " << k << " in a compatibility context";

  Difference worst;
  for (int k = 0; k < kFrames; ++k) {
    const Difference d = Compare(classicFrames[k], coreFrames[k]);
    worst = {std::max(worst.meanPerChannel, d.meanPerChannel), std::min(worst.within8, d.within8),
             std::min(worst.drawnWithin8, d.drawnWithin8), std::max(worst.drawn, d.drawn)};
  }
  WriteSideBySide(PictureName(testing::TestParamInfo<Picture>(picture, 0)), classicFrames.back(), coreFrames.back());
  RecordProperty("mean_difference", std::to_string(worst.meanPerChannel));
  RecordProperty("within_8_levels", std::to_string(worst.within8));
  printf("%s %s: mean difference %.3f levels, %.2f %% of pixels within 8 levels, %.2f %% of the drawn ones "
         "(worst of %d frames; up to %.0f %% of the picture drawn)\n",
         picture.form.plugin.c_str(), picture.label.c_str(), worst.meanPerChannel, 100 * worst.within8,
         100 * worst.drawnWithin8, kFrames, 100 * worst.drawn);
  EXPECT_LE(worst.meanPerChannel, 1.0);
  EXPECT_GE(worst.within8, 0.98);
}

INSTANTIATE_TEST_SUITE_P(Ffgl2, Pictures2, testing::ValuesIn(Pictures()), PictureName);

}  // namespace
