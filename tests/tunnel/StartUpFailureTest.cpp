// A tunnel whose start-up fails: one error line, and DeInitGL still runs
// cleanly on the partly built instance.
#include <gtest/gtest.h>

#include <string>

#include "GlTest.h"

namespace {

TEST(TunnelStartUp, FailedInitGLReportsOnceAndStillReleases) {
  // Hiding framebuffer objects on this Mesa also hides buffer objects from GLEW.
  const ProbeResult result = InstantiateInChild("MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object", PluginPath("QZTunnel"));
  EXPECT_EQ(result.status, 1) << result.output;  // FF_INSTANTIATEGL failed, without a crash
  std::string ours;
  size_t start = 0;
  for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = result.output.substr(start, end - start);
    if (line.find("QZTunnel::") != std::string::npos || line.rfind("Error: ", 0) == 0) ours += line + "\n";
  }
  EXPECT_EQ(ours,
            "QZTunnel::InitGL...\n"
            "Error: GL_ARB_vertex_buffer_object Extensions not support.\n"
            "...QZTunnel::DenitGL complete!\n");
}

}  // namespace
