// Render.h — one offline render: input frames (a media file or the built-in
// test pattern) through a chain of FFGL effects (Chain.h) into a video or PNG files.
//
//   RenderJob job;
//   job.plugins = {"build/plugins/QZTunnel.so"};
//   job.settings = {ParseSetting("Delay mode=0.2")};
//   RenderResult result = Render(job);   // needs a current GlContext
//
// Defaults: the input's own size (rounded down to what the codec takes, with a
// line saying so), rate, length and sound; for the test pattern
// 640×360 at 30 fps for 90 frames (also 90 frames for a still image). When the
// input ends early its last frame is held. A seek into the test pattern starts
// it at that moment of its animation. A mixer's second input starts at its
// beginning (the pattern: at the first input's moment).
#pragma once

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "child/RemoteInstance.h"
#include "core/Image.h"
#include "core/Settings.h"

// Which plugins of a chain run in child processes of their own: none, those
// not of the pack (a plugin file outside effects.cmake's list), or all.
enum class Isolate { kNone, kOthers, kAll };

struct RenderJob {
  std::vector<std::string> plugins;  // plugin files, in the chain's order
  std::string input;       // media file; empty for the test pattern
  std::string input2;      // a mixer's second input, the same way
  bool powerOfTwoTextures = false;  // padded input textures, as hosts without non-power-of-two textures had
  std::string output;      // empty: outputStem + ".mp4", or ".png" for one frame
  std::string outputStem;  // "out/tunnel"
  int width = 0, height = 0, frames = 0;
  double fps = 0, seek = 0;
  std::vector<Setting> settings;
  float bpm = 120;  // the tempo 2.x plugins are told, with the bar phase at each frame's time
  std::string codec, quality;  // Codecs.h; empty: the output's defaults
  bool audio = true;           // the input's sound goes along (SoundTrack.h)
  bool progress = true;  // progress reports (Report.h) once a render passes one second
  Isolate isolate = Isolate::kNone;
  Isolation isolation;      // a timeout of 0: the default, ten frames' time and at least 2 s
  bool bypassLost = false;  // an isolated plugin that crashes or hangs is bypassed, the render goes on
};

struct RenderResult {
  int frames = 0, width = 0, height = 0;
  std::vector<std::string> files;
  std::string encoder;
  Image last;  // the last frame the chain drew
  // For each effect of the chain, the frames (from 1) it was bypassed in.
  std::vector<std::vector<int>> bypassed;
  // Seconds, for --bench: the whole render, and the time each stage was busy
  // (decoding on its thread; upload, effect and read-back on the GL thread;
  // encoding on a third).
  double total = 0, decode = 0, upload = 0, effect = 0, readBack = 0, encode = 0;
};

// Throws UsageError, PluginError, MediaError or Interrupted; no output file is
// left behind unless the render completed.
RenderResult Render(const RenderJob& job);
// Frames from 1 as a list of runs: "3, 6, 9-90".
std::string FrameRuns(const std::vector<int>& frames);
// --bench's lines: frames per second, each stage's busy time per frame, and
// the overlap (the wall time per frame against the busiest stage's).
std::string BenchReport(const RenderResult& result);

// Safe to call from a signal handler: the running render stops before its next
// frame by throwing Interrupted, which removes its unfinished files on the way out.
void RequestStop();
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupted") {}
};
