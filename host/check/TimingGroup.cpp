// timing: the time of a frame at 1280x720 (median, 95th percentile, worst)
// and of the first frame, where shaders compile; information, with a warning
// past the budget (by default one frame at 60 fps).
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "check/Bench.h"
#include "check/Groups.h"

namespace {

const GroupReport kReport("timing");

// The frame alone: the input is uploaded and the GL queue drained before the clock starts.
double FrameMilliseconds(Drawing& drawing, int k) {
  drawing.Upload(k);
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  drawing.FrameFrom(k, drawing.Inputs());
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void CheckTiming(const std::string& path, const CheckOptions& options) {
  Bench bench(path);
  Drawing drawing(bench, 1280, 720);
  const double first = FrameMilliseconds(drawing, 1);
  std::vector<double> times;
  for (int k = 2; k <= 11 + 5 * options.strictness; ++k) times.push_back(FrameMilliseconds(drawing, k));
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2], p95 = times[times.size() * 95 / 100], worst = times.back();
  char text[200];
  snprintf(text, sizeof text, "1280x720: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms over %zu frames",
           median, p95, worst, times.size());
  const Figures figures = {{"medianMs", median}, {"p95Ms", p95}, {"worstMs", worst}, {"firstMs", first}};
  if (median > options.budgetMs)
    kReport.Add("frame time", CheckStatus::kWarn,
                std::string(text) + ", past the budget of " + std::to_string(options.budgetMs).substr(0, 5) + " ms",
                figures);
  else
    kReport.Add("frame time", CheckStatus::kPass, text, figures);
  snprintf(text, sizeof text, "%.1f ms (shader compilation and first uploads)", first);
  kReport.Add("first frame", CheckStatus::kPass, text, {{"firstMs", first}});
}
