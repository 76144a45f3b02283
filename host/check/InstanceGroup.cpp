// instances: instances at the sizes hosts use and at awkward ones, two drawing
// at once, created and released in every order, resized (FFGL 2), and the
// memory of many instantiate–frame–release cycles, which must not keep growing.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"
#include "check/internal/ResidentMemory.h"
#include "core/GlStateFaults.h"

namespace {

const GroupReport kReport("instances");

// A growth above this per cycle is a leak: a plugin that keeps even one frame
// of 64x48 pixels per instance grows by 12 KiB.
constexpr double kLeakKiBPerCycle = 8;

std::vector<Size> SizesTried(int strictness) {
  std::vector<Size> sizes = {{640, 360}, {1, 1}, {3, 5}};
  if (strictness >= 3) sizes.insert(sizes.end(), {{1280, 720}, {641, 359}, {17, 1000}});
  if (strictness >= 6) sizes.insert(sizes.end(), {{1920, 1080}, {1023, 767}});
  if (strictness >= 8) sizes.push_back({3840, 2160});
  return sizes;
}

// Draws frames and names what failed.
void DrawFrames(Drawing& drawing, int first, int count, const std::string& what, std::vector<std::string>& faults) {
  for (int k = first; k < first + count; ++k) {
    if (drawing.Frame(k) != FF_SUCCESS) faults.push_back(what + ": frame " + std::to_string(k) + " failed");
    for (const std::string& e : PendingGlErrors()) faults.push_back(what + ": GL error " + e);
  }
}

void CheckSizes(const Bench& bench, int strictness) {
  std::vector<std::string> faults;
  std::string sizes;
  for (Size s : SizesTried(strictness)) {
    Drawing drawing(bench, s.width, s.height);
    DrawFrames(drawing, 1, 1 + strictness / 4, SizeText(s.width, s.height), faults);
    sizes += (sizes.empty() ? "" : ", ") + SizeText(s.width, s.height);
  }
  kReport.Expect("sizes", faults, "instantiated and drawn at " + sizes);
}

// Two instances drawing in turn, then instances made and released in mixed
// orders, the survivors drawing after every change.
void CheckSideBySide(const Bench& bench, int strictness) {
  std::vector<std::string> faults;
  {
    Drawing a(bench, 160, 90), b(bench, 96, 64);
    for (int k = 1; k <= 2 + strictness; ++k) {
      DrawFrames(a, k, 1, "first of two", faults);
      DrawFrames(b, k, 1, "second of two", faults);
    }
  }
  kReport.Expect("two at once", faults, "two instances of different sizes drew in turn");
  faults.clear();
  std::vector<std::unique_ptr<Drawing>> alive;
  const std::vector<int> releaseOrders[] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}};
  for (const std::vector<int>& order : releaseOrders) {
    for (int i = 0; i < 3; ++i) alive.push_back(std::make_unique<Drawing>(bench, 32 + 8 * i, 24));
    std::vector<int> left = {0, 1, 2};
    for (int gone : order) {
      CheckPoint("FF_DEINSTANTIATEGL");
      alive[gone].reset();
      left.erase(std::find(left.begin(), left.end(), gone));
      for (int i : left) DrawFrames(*alive[i], 1, 1, "after releases", faults);
    }
    alive.clear();
  }
  kReport.Expect("create and release orders", faults, "three instances released in all six orders");
}

void CheckResize(const Bench& bench) {
  if (bench.Generation() != 2)
    return kReport.Add("resize", CheckStatus::kSkip, "FFGL 1.x has no resize: hosts instantiate again");
  std::vector<std::string> faults;
  Drawing drawing(bench, 320, 180);
  DrawFrames(drawing, 1, 1, "before resize", faults);
  CheckPoint("FF_RESIZE");
  if (!drawing.Effect().Resize(160, 90)) faults.push_back("FF_RESIZE to 160x90 refused");
  for (const std::string& e : PendingGlErrors()) faults.push_back("FF_RESIZE: GL error " + e);
  kReport.Expect("resize", faults, "FF_RESIZE taken");
}

// The host's target and input stay; only the plugin's instance comes and goes,
// and the host draws between cycles as its next frame would. The cycles are
// read in thirds, each by its lowest reading: memory a driver holds every
// other cycle, or releases a cycle late, leaves a low reading in every third.
// A leak raises the second third over the first and the last over the
// second; a step the heap or the driver takes once (llvmpipe under Wine, by
// tens of MiB, on a busy machine) raises only one of them. The growth is the
// smaller rise, per cycle.
void CheckMemory(const Bench& bench, int strictness) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer keeps freed memory aside on purpose; LeakSanitizer judges the heap instead.
  (void)bench, (void)strictness;
  kReport.Add("memory", CheckStatus::kSkip, "not measured in a build with AddressSanitizer, which keeps freed memory");
  return;
#endif
  const int warmUp = 10, cycles = std::max(60, 10 * strictness), third = cycles / 3;
  std::vector<std::string> faults;
  std::vector<size_t> resident;
  Drawing host(bench, 64, 48);
  host.Release();
  for (int cycle = 1; cycle <= warmUp + cycles; ++cycle) {
    CheckPoint("FF_INSTANTIATEGL", cycle);
    Instance instance(bench.plugin, 64, 48);
    host.Upload(cycle);
    CheckPoint("FF_PROCESSOPENGL", cycle);
    if (instance.Process(host.Inputs(), host.Target().Framebuffer()) != FF_SUCCESS)
      faults.push_back("cycle " + std::to_string(cycle) + ": the frame failed");
    for (const std::string& e : PendingGlErrors()) faults.push_back("cycle " + std::to_string(cycle) + ": GL error " + e);
    CheckPoint("FF_DEINSTANTIATEGL", cycle);
    DrawAsTheHost(host.Target());
    if (cycle > warmUp) resident.push_back(SettledResidentBytes());
  }
  auto lowest = [&](int k) {
    return static_cast<double>(*std::min_element(resident.begin() + k * third, resident.begin() + (k + 1) * third));
  };
  const double growth = std::min(lowest(1) - lowest(0), lowest(2) - lowest(1)) / 1024 / third;
  char text[160];
  snprintf(text, sizeof text, "%.2f KiB per instantiate-frame-release cycle over %d cycles (at most %.0f)", growth,
           cycles, kLeakKiBPerCycle);
  if (growth > kLeakKiBPerCycle) faults.insert(faults.begin(), std::string("resident memory grows ") + text);
  if (faults.empty())
    kReport.Add("memory", CheckStatus::kPass, text, {{"growthKiBPerCycle", growth}});
  else
    kReport.Add("memory", CheckStatus::kFail, FaultsLine(faults), {{"growthKiBPerCycle", growth}});
}

}  // namespace

void CheckInstances(const std::string& path, const CheckOptions& options) {
  Bench bench(path);
  CheckSizes(bench, options.strictness);
  CheckSideBySide(bench, options.strictness);
  CheckResize(bench);
  CheckMemory(bench, options.strictness);
}
