// Start-up failures: a real context with an extension hidden, and the order and
// messages of the checks through the GLEW seam.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GlTest.h"
#include "StartUp.h"

namespace {

struct ProbeResult {
  int status;
  std::string output;
};

ProbeResult RunProbe(const std::string& environment) {
  std::string command = environment + " " INSTANTIATE_PROBE " " + PluginPath("QZPassThrough") + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(StartUpOnMesa, HiddenFramebufferObjectsFailWithOneErrorLine) {
  // On this Mesa, hiding GL_EXT_framebuffer_object makes GLEW report neither
  // buffer objects nor framebuffer objects: the first check's message wins.
  ProbeResult result = RunProbe("MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object");
  EXPECT_EQ(result.status, 1);
  std::string errors;
  size_t start = 0;
  for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = result.output.substr(start, end - start);
    if (line.rfind("Error: ", 0) == 0) errors += line + "\n";
  }
  EXPECT_EQ(errors, "Error: GL_ARB_vertex_buffer_object Extensions not support.\n");
}

TEST(StartUpOnMesa, UntouchedContextInstantiates) { EXPECT_EQ(RunProbe("").status, 0); }

struct FakeGlew {
  static inline unsigned initCode;
  static inline bool vbo, fbo;
  static inline std::string asked;
  static GlewCalls Calls() {
    return {[]() { return initCode; },
            [](const char* name) {
              asked += std::string(name) + ";";
              return std::string(name) == "GL_ARB_vertex_buffer_object" ? vbo : fbo;
            },
            [](unsigned) { return "Missing GL version"; }};
  }
};

struct SeamCase {
  const char* name;
  unsigned initCode;
  bool vbo, fbo, checkExtensions;
  FFResult result;
  const char* error;
  const char* asked;
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class StartUpSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(StartUpSeam, ChecksRunInOrderAndStopAtTheFirstFailure) {
  const SeamCase& c = GetParam();
  FakeGlew::initCode = c.initCode;
  FakeGlew::vbo = c.vbo;
  FakeGlew::fbo = c.fbo;
  FakeGlew::asked.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunStartUpChecks(c.checkExtensions, FakeGlew::Calls()), c.result);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
  EXPECT_EQ(FakeGlew::asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpSeam,
    ::testing::Values(
        SeamCase{"GlewOk", 0, true, true, true, FF_SUCCESS, "", "GL_ARB_vertex_buffer_object;GL_EXT_framebuffer_object;"},
        SeamCase{"NoGlxDisplayIsSuccess", 4, true, true, true, FF_SUCCESS, "", "GL_ARB_vertex_buffer_object;GL_EXT_framebuffer_object;"},
        SeamCase{"GlewError", 1, true, true, true, FF_FAIL,
                 "Error: glewInit() error! OpenGL Extensions not support.Missing GL version\n", ""},
        SeamCase{"NoBufferObjects", 0, false, false, true, FF_FAIL, "Error: GL_ARB_vertex_buffer_object Extensions not support.\n",
                 "GL_ARB_vertex_buffer_object;"},
        SeamCase{"NoFramebufferObjects", 0, true, false, true, FF_FAIL, "Error: GL_EXT_framebuffer_object Extensions not support.\n",
                 "GL_ARB_vertex_buffer_object;GL_EXT_framebuffer_object;"},
        SeamCase{"ExtensionChecksSkipped", 0, false, false, false, FF_SUCCESS, "", ""}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

}  // namespace
