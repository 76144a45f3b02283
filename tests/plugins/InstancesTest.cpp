// Instances over a long night and side by side. Every effect of the list is
// instantiated, drawn once and released many times in one context without
// growing the heap or the GL names in use; instances of every effect
// interleaved in one context, created and released in mixed orders, and two
// host threads each with its own context, all draw exactly what each instance
// draws alone.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>

#include "GlTest.h"
#include "core/Settings.h"
#include "render/Effects.h"
#include "render/Gallery.h"

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 5;

std::string FileOf(const Effect& effect) { return std::string(STARGARDEN_PLUGIN_DIR) + "/" + effect.file; }

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const Effect& e : Effects()) names.push_back(e.name);
  return names;
}

const Effect& EffectNamed(const std::string& name) {
  for (const Effect& e : Effects())
    if (e.name == name) return e;
  throw std::runtime_error("no effect " + name);
}

// The effect's last gallery picture (a ramp at its start), which turns on what
// its defaults leave off: random delays, rotation, blending.
void ApplyPictureSettings(Instance& instance, const std::string& effect) {
  const std::vector<GalleryVariant> pictures = GalleryVariants(effect);
  if (pictures.empty()) return;
  for (const std::string& text : pictures.back().settings) {
    const Setting s = ParseSetting(text);
    instance.Set(s.name, s.start);
  }
}

// One instance drawing frames 0, 1, 2 … of the frame-numbered input into its
// own target, keeping every picture.
class EffectRun {
 public:
  EffectRun(const Plugin& plugin, const std::string& effect) : instance(plugin, kWidth, kHeight) {
    ApplyPictureSettings(instance, effect);
  }
  void Next() {
    input.Fill(FrameColour(frame++));
    target.Clear();
    ASSERT_EQ(instance.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
    pictures.push_back(target.Read());
  }
  std::vector<std::vector<Rgba>> pictures;

 private:
  InputTexture input{kWidth, kHeight};
  RenderTarget target{kWidth, kHeight};
  Instance instance;
  int frame = 0;
};

bool SamePictures(const std::vector<std::vector<Rgba>>& a, const std::vector<std::vector<Rgba>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size() || memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(Rgba)) != 0) return false;
  return true;
}

// Each effect alone: kFrames pictures from a fresh instance.
std::vector<std::vector<std::vector<Rgba>>> AloneRuns(const std::vector<std::unique_ptr<Plugin>>& plugins) {
  std::vector<std::vector<std::vector<Rgba>>> pictures;
  for (size_t e = 0; e < plugins.size(); ++e) {
    EffectRun run(*plugins[e], Effects()[e].name);
    for (int k = 0; k < kFrames; ++k) run.Next();
    pictures.push_back(run.pictures);
  }
  return pictures;
}

std::vector<std::unique_ptr<Plugin>> LoadEveryEffect() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  for (const Effect& e : Effects()) plugins.push_back(std::make_unique<Plugin>(FileOf(e)));
  return plugins;
}

// Cycles per effect: STARGARDEN_CHURN_CYCLES, else a count the ordinary suite
// affords (scripts/churn runs the full 10,000).
int ChurnCycles() {
  const char* cycles = getenv("STARGARDEN_CHURN_CYCLES");
  return cycles ? atoi(cycles) : 100;
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// GL names alive of each kind among the first 8192 (Mesa hands out the lowest
// free names, so a name leaked per cycle shows up here).
std::vector<int> LiveGlNames() {
  std::vector<int> counts(6, 0);
  for (GLuint name = 1; name <= 8192; ++name) {
    counts[0] += glIsTexture(name);
    counts[1] += glIsBuffer(name);
    counts[2] += glIsFramebufferEXT(name);
    counts[3] += glIsRenderbufferEXT(name);
    counts[4] += glIsProgram(name);
    counts[5] += glIsShader(name);
  }
  return counts;
}

class InstanceChurn : public GlTest, public testing::WithParamInterface<std::string> {};

TEST_P(InstanceChurn, CyclesGrowNeitherTheHeapNorTheGlNamesInUse) {
  Plugin plugin(FileOf(EffectNamed(GetParam())));
  InputTexture input(kWidth, kHeight);
  input.Fill(FrameColour(1));
  RenderTarget target(kWidth, kHeight);
  // Every other cycle with the picture settings and smooth edges, so the
  // multisample target and the random tables come and go too.
  auto cycle = [&](int i) {
    Instance instance(plugin, kWidth, kHeight);
    if (i % 2) {
      ApplyPictureSettings(instance, GetParam());
      for (const ParameterInfo& p : plugin.Parameters())
        if (p.name == "Smooth edges") instance.Set(p.index, 1.0f);
    }
    ASSERT_EQ(instance.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
  };
  for (int i = 0; i < 20; ++i) cycle(i);  // Mesa fills its shader and state caches
  // Mesa frees some buffers only when it next needs the memory, so a single
  // reading can still swing by megabytes; a leak raises the floor the readings
  // keep to. The floors of the first and the last tenth of the cycles (25 at least)
  // compare.
  const int cycles = ChurnCycles(), window = std::max(25, cycles / 10);
  size_t firstFloor = SIZE_MAX, lastFloor = SIZE_MAX;
  const std::vector<int> namesBefore = LiveGlNames();
  for (int i = 0; i < cycles; ++i) {
    ASSERT_NO_FATAL_FAILURE(cycle(i));
    DrawAsTheHost(target);
    if (i < window) firstFloor = std::min(firstFloor, HeapInUse());
    if (i >= cycles - window) lastFloor = std::min(lastFloor, HeapInUse());
  }
  // Under load Mesa has been seen to hold a whole buffer (30 MB for the box
  // template) through an entire window. A leak's floor only rises, so a higher
  // floor is measured again over up to three further windows before it counts.
  constexpr long kAllowance = 4 * 1024 * 1024;
  auto growthOf = [&](size_t floor) { return static_cast<long>(floor) - static_cast<long>(firstFloor); };
  for (int retry = 0; retry < 3 && growthOf(lastFloor) >= kAllowance; ++retry) {
    lastFloor = SIZE_MAX;
    for (int i = 0; i < window; ++i) {
      ASSERT_NO_FATAL_FAILURE(cycle(i));
      DrawAsTheHost(target);
      lastFloor = std::min(lastFloor, HeapInUse());
    }
  }
  const std::vector<int> namesAfter = LiveGlNames();
  const long growth = growthOf(lastFloor);
  auto total = [](const std::vector<int>& names) { return std::accumulate(names.begin(), names.end(), 0); };
  printf("%s: %d cycles, heap in use (floor) %zu -> %zu bytes (%+ld), live GL names %d -> %d\n", GetParam().c_str(),
         cycles, firstFloor, lastFloor, growth, total(namesBefore), total(namesAfter));
  EXPECT_EQ(namesAfter, namesBefore) << "textures, buffers, framebuffers, renderbuffers, programs, shaders";
  // The floor wanders by some 100 KiB and at times stands 2 MiB higher for a
  // few dozen cycles; a leak of a frame-sized buffer passes 4 MiB within the
  // suite's 100 cycles, one of 420 bytes a cycle within 10,000.
  EXPECT_LT(growth, kAllowance);
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, InstanceChurn, testing::ValuesIn(EffectNames()));

// Runs work on a new thread with its own context current: a new thread starts
// every plugin's random sequence afresh, so runs on two such threads compare.
template <typename Work>
void OnFreshThread(Work work) {
  std::thread([&work] {
    GlContext context;
    work();
  }).join();
}

// One instance of every effect, their lives staggered in a mixed order: each
// is created while others are alive, draws its frames between theirs and is
// released while others still draw. Each draws what it draws alone.
TEST(Interleaved, InstancesOfEveryEffectKeepTheirOwnState) {
  const auto plugins = LoadEveryEffect();
  std::vector<std::vector<std::vector<Rgba>>> alone, together(plugins.size());
  OnFreshThread([&] { alone = AloneRuns(plugins); });
  OnFreshThread([&] {
    const size_t n = plugins.size();
    std::vector<size_t> order;  // 1, 3, 5 …, then 0, 2, 4 …
    for (size_t first : {1, 0})
      for (size_t e = first; e < n; e += 2) order.push_back(e);
    std::vector<std::unique_ptr<EffectRun>> runs(n);
    for (size_t step = 0; step < n + kFrames; ++step) {
      if (step < n) runs[order[step]] = std::make_unique<EffectRun>(*plugins[order[step]], Effects()[order[step]].name);
      for (size_t i = 0; i < n; ++i) {
        const size_t e = order[(i + step) % n];  // a different drawing order each step
        if (!runs[e]) continue;
        runs[e]->Next();
        if (runs[e]->pictures.size() == kFrames) {
          together[e] = runs[e]->pictures;
          runs[e].reset();
        }
      }
    }
  });
  for (size_t e = 0; e < plugins.size(); ++e)
    EXPECT_TRUE(SamePictures(together[e], alone[e])) << Effects()[e].name << " drew differently among the others";
}

// Two host threads, each with its own context, drawing every effect at the same
// time; each thread's pictures equal those of a single thread.
TEST(Threads, TwoContextsDrawAtOnceAsEachDrawsAlone) {
  const auto plugins = LoadEveryEffect();
  std::vector<std::vector<std::vector<Rgba>>> single, threaded[2];
  OnFreshThread([&] { single = AloneRuns(plugins); });
  std::vector<std::thread> threads;
  for (auto& pictures : threaded)
    threads.emplace_back([&plugins, &pictures] {
      GlContext context;  // current on this thread
      pictures = AloneRuns(plugins);
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 2; ++t)
    for (size_t e = 0; e < plugins.size(); ++e)
      EXPECT_TRUE(SamePictures(threaded[t][e], single[e])) << "thread " << t << ", " << Effects()[e].name;
}

}  // namespace
