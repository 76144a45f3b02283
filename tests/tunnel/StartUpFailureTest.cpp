// A tunnel whose start-up fails: one error line, and DeInitGL still runs
// cleanly on the partly built instance.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GlTest.h"

namespace {

TEST(TunnelStartUp, FailedInitGLReportsOnceAndStillReleases) {
  // Hiding framebuffer objects on this Mesa also hides buffer objects from GLEW.
  const std::string command = "MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object " INSTANTIATE_PROBE " " +
                              PluginPath("QZTunnel") + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;  // FF_INSTANTIATEGL failed, without a crash
  std::string ours;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = output.substr(start, end - start);
    if (line.find("QZTunnel::") != std::string::npos || line.rfind("Error: ", 0) == 0) ours += line + "\n";
  }
  EXPECT_EQ(ours,
            "QZTunnel::InitGL...\n"
            "Error: GL_ARB_vertex_buffer_object Extensions not support.\n"
            "...QZTunnel::DenitGL complete!\n");
}

}  // namespace
