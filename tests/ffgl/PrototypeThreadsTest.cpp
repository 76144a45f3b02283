// The kit's prototype when two host threads initialise a plugin at the same
// time: an effect whose construction waits for a second one to begin shows
// whether both threads built it. No GL is needed for the global calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FFGLPluginInfo.h"

extern "C" FFMixed plugMain(FFUInt32 code, FFMixed input, FFInstanceID instance);

namespace {

std::atomic<int> constructions{0};

class SlowToBuild : public CFreeFrameGLPlugin {
 public:
  SlowToBuild() {
    SetParamInfo(0, "Level", FF_TYPE_STANDARD, 0.5f);
    ++constructions;
    // Long enough for a second thread to arrive if nothing keeps it out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (constructions < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }
  FFResult InitGL(const FFGLViewportStruct*) override { return FF_FAIL; }
  FFResult DeInitGL() override { return FF_SUCCESS; }
  FFResult SetParameter(const SetParameterStruct*) override { return FF_SUCCESS; }
  FFUInt32 GetParameter(FFUInt32) override { return 0; }
  FFResult ProcessOpenGL(ProcessOpenGLStruct*) override { return FF_FAIL; }
};

CFFGLPluginInfo info(PluginFactory<SlowToBuild>, "QZST", "SlowToBuild", 1, 0, 1, 0, FF_EFFECT, "test", "test");

TEST(PrototypeThreads, TwoThreadsInitialisingBuildOnePrototype) {
  FFUInt32 answers[2] = {};
  std::thread first([&] { answers[0] = plugMain(FF_INITIALISE, MixedValue(0), nullptr).UIntValue; });
  std::thread second([&] { answers[1] = plugMain(FF_GETNUMPARAMETERS, MixedValue(0), nullptr).UIntValue; });
  first.join();
  second.join();
  EXPECT_EQ(constructions, 1);
  EXPECT_EQ(answers[0], FF_SUCCESS);
  EXPECT_EQ(answers[1], 1u);
  EXPECT_EQ(plugMain(FF_DEINITIALISE, MixedValue(0), nullptr).UIntValue, FF_SUCCESS);
}

}  // namespace
