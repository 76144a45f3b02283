// Start-up failures: a real context with an extension hidden, and the order and
// messages of the checks through the GLEW seam.
#include <gtest/gtest.h>

#include <string>

#include "GlTest.h"
#include "StartUp.h"

namespace {

TEST(StartUpOnMesa, HiddenFramebufferObjectsFailWithOneErrorLine) {
  // On this Mesa, hiding GL_EXT_framebuffer_object makes GLEW report neither
  // buffer objects nor framebuffer objects: the first check's message wins.
  ProbeResult result = InstantiateInChild("MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object", PluginPath("QZPassThrough"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errorLines, "Error: GL_ARB_vertex_buffer_object Extensions not support.\n");
}

// The same path without an override succeeds, which ties the failure above to the hidden
// extension.
TEST(StartUpOnMesa, UntouchedContextInstantiates) { EXPECT_EQ(InstantiateInChild("", PluginPath("QZPassThrough")).status, 0); }

// The members are static because the lambdas capture nothing. They are therefore shared by all
// cases, and each case has to set every one of them before the checks run.
struct FakeGlew {
  static inline unsigned initCode;
  static inline bool vbo, fbo, version15;
  static inline std::string asked;
  static GlewCalls Calls() {
    return {[]() { return initCode; },
            [](const char* name) {
              asked += std::string(name) + ";";
              const std::string n = name;
              // Any name other than the two compared here gets the framebuffer object answer.
              return n == "GL_ARB_vertex_buffer_object" ? vbo : n == "GL_VERSION_1_5" ? version15 : fbo;
            },
            [](unsigned) { return "Missing GL version"; }};
  }
};

// error is the complete text expected on stderr, and asked the exact log of queried names, each
// followed by a semicolon. Together they show which check failed and that none ran after it.
struct SeamCase {
  const char* name;
  unsigned initCode;
  bool vbo, fbo, version15, checkExtensions;
  FFResult result;
  const char* error;
  const char* asked;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SeamCase. Failures then print the case name instead of raw bytes.
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kAllAsked = "GL_ARB_vertex_buffer_object;GL_VERSION_1_5;GL_EXT_framebuffer_object;";
constexpr const char* kNoBufferObjects = "Error: GL_ARB_vertex_buffer_object Extensions not support.\n";

class StartUpSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(StartUpSeam, ChecksRunInOrderAndStopAtTheFirstFailure) {
  const SeamCase& c = GetParam();
  FakeGlew::initCode = c.initCode;
  FakeGlew::vbo = c.vbo;
  FakeGlew::fbo = c.fbo;
  FakeGlew::version15 = c.version15;
  // The log is only ever appended to, so without this the names from the previous case would
  // remain in front.
  FakeGlew::asked.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunStartUpChecks(c.checkExtensions, FakeGlew::Calls()), c.result);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
  EXPECT_EQ(FakeGlew::asked, c.asked);
}

// The log shows where each case stops. NoBufferObjects lacks both extensions, yet only the first
// is asked for and reported. With checkExtensions false, only GL_VERSION_1_5 is asked, so a
// missing extension does no harm but a missing version still fails. The case names become part of
// the test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpSeam,
    ::testing::Values(
        SeamCase{"GlewOk", 0, true, true, true, true, FF_SUCCESS, "", kAllAsked},
        SeamCase{"NoGlxDisplayIsSuccess", 4, true, true, true, true, FF_SUCCESS, "", kAllAsked},
        SeamCase{"GlewError", 1, true, true, true, true, FF_FAIL,
                 "Error: glewInit() error! OpenGL Extensions not support.Missing GL version\n", ""},
        SeamCase{"NoBufferObjects", 0, false, false, true, true, FF_FAIL, kNoBufferObjects,
                 "GL_ARB_vertex_buffer_object;"},
        // An OpenGL 1.4 driver with the extension: its buffer functions are the ARB ones only.
        SeamCase{"NoBufferFunctionsOfOpenGL15", 0, true, true, false, true, FF_FAIL, kNoBufferObjects,
                 "GL_ARB_vertex_buffer_object;GL_VERSION_1_5;"},
        SeamCase{"NoFramebufferObjects", 0, true, false, true, true, FF_FAIL, "Error: GL_EXT_framebuffer_object Extensions not support.\n",
                 kAllAsked},
        SeamCase{"ExtensionChecksSkipped", 0, false, false, true, false, FF_SUCCESS, "", "GL_VERSION_1_5;"},
        SeamCase{"ExtensionChecksSkippedStillNeedOpenGL15", 0, true, true, false, false, FF_FAIL, kNoBufferObjects,
                 "GL_VERSION_1_5;"}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

}  // namespace
