// The kept fuzzer inputs, fuzz/seeds and fuzz/crashes, played through each
// effect's plugMain as the fuzzer replays a reproducer: each by a new script.
// Afterwards the plugin still makes an instance that draws a frame, and OpenGL
// has no error pending.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GlTest.h"
#include "PlugMainScript.h"
#include "render/Effects.h"

namespace {

std::vector<std::filesystem::path> KeptInputs() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"seeds", "crashes"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(FUZZ_INPUTS) + "/" + folder))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  return files;
}

std::vector<std::string> EffectFiles() {
  std::vector<std::string> files;
  for (const Effect& e : Effects()) files.push_back(e.file);
  return files;
}

class FuzzReplay : public GlTest, public testing::WithParamInterface<std::string> {};

TEST_P(FuzzReplay, EveryKeptInputLeavesAWorkingPlugin) {
  Plugin plugin(std::string(STARGARDEN_PLUGIN_DIR) + "/" + GetParam());
  const auto inputs = KeptInputs();
  ASSERT_FALSE(inputs.empty());
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    {  // each input alone, as the fuzzer replays a reproducer; its instances go with the script
      PlugMainScript script([&](FFUInt32 code, FFMixed in, FFInstanceID id) { return plugin.Call(code, in, id); });
      script.Play(bytes.data(), bytes.size());
    }

    InputTexture input(64, 64);
    input.Fill({200, 100, 50, 255});
    RenderTarget target(64, 64);
    Instance instance(plugin, 64, 64);
    EXPECT_EQ(instance.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, FuzzReplay, testing::ValuesIn(EffectFiles()));

}  // namespace
