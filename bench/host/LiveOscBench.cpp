// The live session under OSC: frames per second with and without a flood of
// datagrams, and how many frames pass from sending a value to the frame that
// draws with it. Needs a display: xvfb-run -a build/bench/host/live_osc_bench
#include <lo/lo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "live/Live.h"

namespace {

double FramesPerSecond(LiveSession& session, int frames) {
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < frames; ++k) session.Frame();
  return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  LiveOptions options;
  options.plugins = {STARGARDEN_PLUGIN_DIR "/QZTunnel.so"};
  options.size = {640, 360};
  options.frames = 1;  // unpaced: as fast as frames can be drawn
  options.oscPort = 0;
  LiveSession session(options);
  lo_address to = lo_address_new("127.0.0.1", std::to_string(session.OscPort()).c_str());
  FramesPerSecond(session, 20);  // warm up
  double quiet = FramesPerSecond(session, 300);

  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::thread flood([&] {
    lo_address target = lo_address_new("127.0.0.1", std::to_string(session.OscPort()).c_str());
    for (long k = 0; !stop; ++k, ++sent) lo_send(target, "/1/Width", "f", (k % 100) / 100.0f);
    lo_address_free(target);
  });
  double flooded = FramesPerSecond(session, 300);
  stop = true;
  flood.join();
  std::printf("frames per second: %.1f without OSC, %.1f during a flood (%ld datagrams sent, %llu queued, %llu ignored)\n",
              quiet, flooded, sent.load(), static_cast<unsigned long long>(session.Controls().Received()),
              static_cast<unsigned long long>(session.Controls().Ignored()));
  for (int k = 0; k < 20; ++k) session.Frame();  // the flood's backlog

  int histogram[4] = {};
  for (int trial = 0; trial < 50; ++trial) {
    float value = (trial % 2) ? 0.25f : 0.75f;
    lo_send(to, "/1/Diameter", "f", value);
    int frames = 1;
    for (session.Frame(); session.Effect().Get(0) != value && frames < 3; ++frames) session.Frame();
    ++histogram[session.Effect().Get(0) == value ? frames - 1 : 3];
  }
  std::printf("OSC value to the frame drawn with it (50 sends): in the next frame %d, the one after %d, "
              "the third %d, later %d\n", histogram[0], histogram[1], histogram[2], histogram[3]);
  lo_address_free(to);
}
