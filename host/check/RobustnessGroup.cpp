// robustness: a seeded random sequence of valid calls, as a host under a VJ's
// hands makes them: parameters at their ends and between, display texts,
// frames at changing times and tempos, new sizes; no crash, no GL error. Every
// kEpisode calls the parameters go back to their defaults, as when the VJ
// loads the next clip, so that a sequence tries many parameters at their ends
// rather than all of them at once (every count of an effect at its maximum
// asks millions of vertices of a frame, minutes of work for a CPU renderer).
// The seed is in the report, so a failure can be replayed with --seed.
#include <random>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"
#include "core/GlStateFaults.h"

namespace {

const GroupReport kReport("robustness");
constexpr int kEpisode = 12;

void SetDefaults(Drawing& drawing, const std::vector<ParameterInfo>& parameters, int call) {
  for (const ParameterInfo& p : parameters) {
    if (p.type == FF_TYPE_TEXT) continue;
    CheckPoint("FF_SETPARAMETER " + std::to_string(p.index), call);
    drawing.Effect().Set(p.index, p.defaultValue);
  }
}

float ValueFor(const ParameterInfo& p, std::mt19937_64& random) {
  switch (random() % 4) {
    case 0: return p.min;
    case 1: return p.max;
    case 2: return p.defaultValue;
    default: return std::uniform_real_distribution<float>(p.min, p.max)(random);
  }
}

// One random call; returns what it was, for a fault's line.
std::string RandomCall(std::unique_ptr<Drawing>& drawing, const Bench& bench, std::mt19937_64& random, int call) {
  const std::vector<ParameterInfo>& parameters = bench.plugin.Parameters();
  const int kind = static_cast<int>(random() % 10);
  if (kind < 4 && !parameters.empty()) {
    const ParameterInfo& p = parameters[random() % parameters.size()];
    if (p.type == FF_TYPE_TEXT) return "";
    const float v = ValueFor(p, random);
    CheckPoint("FF_SETPARAMETER " + std::to_string(p.index), call);
    drawing->Effect().Set(p.index, v);
    CheckPoint("FF_GETPARAMETERDISPLAY " + std::to_string(p.index), call);
    drawing->Effect().Display(p.index);
    return "parameter " + std::to_string(p.index) + " set to " + std::to_string(v);
  }
  if (kind == 4 && random() % 8 == 0) {
    static const Size sizes[] = {{64, 48}, {1, 1}, {33, 17}, {320, 180}, {7, 200}};
    const Size s = sizes[random() % 5];
    drawing.reset();
    drawing = std::make_unique<Drawing>(bench, s.width, s.height);
    return "instantiated again at " + SizeText(s.width, s.height);
  }
  CheckPoint("FF_SET_BEATINFO", call);
  drawing->Effect().Tick(std::uniform_real_distribution<double>(0, 3600)(random),
                         std::uniform_real_distribution<float>(20, 300)(random));
  return drawing->Frame(call) == FF_SUCCESS ? "a frame" : "a frame, failed";
}

}  // namespace

void CheckRobustness(const std::string& path, const CheckOptions& options) {
  Bench bench(path);
  std::mt19937_64 random(options.seed);
  const int calls = 60 * options.strictness;
  auto drawing = std::make_unique<Drawing>(bench, 64, 48);
  std::vector<std::string> faults;
  for (int call = 1; call <= calls && faults.empty(); ++call) {
    if (call % kEpisode == 0) SetDefaults(*drawing, bench.plugin.Parameters(), call);
    const std::string what = RandomCall(drawing, bench, random, call);
    for (const std::string& e : PendingGlErrors())
      faults.push_back("call " + std::to_string(call) + " (" + what + "): GL error " + e);
  }
  const std::string seed = "seed " + std::to_string(options.seed);
  kReport.Expect("random calls", faults, std::to_string(calls) + " random calls, " + seed);
}
