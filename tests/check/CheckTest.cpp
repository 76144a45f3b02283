// `stargarden check` run on its fixtures as a plugin author runs it: each
// faulty fixture fails the check that names its fault and nothing else (every
// failure says that fault), the well-behaved pass-through passes everything,
// and the exit status tells them apart. With STARGARDEN_CHECK_DLLS naming the
// Windows build's test-plugins folder (scripts/test-windows runs it so, under
// Wine on an X display), the same for the fixtures' DLLs, and what check says
// when a DLL cannot run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using json = nlohmann::json;

struct Outcome {
  int status;
  std::string out;
};

// A shell command's exit status and standard output.
Outcome RunShell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

Outcome Check(const std::string& arguments) { return RunShell(STARGARDEN_COMMAND " check " + arguments + " 2>/dev/null"); }

// The Windows build's fixtures, or nothing: the Linux build's.
const char* DllFolder() { return std::getenv("STARGARDEN_CHECK_DLLS"); }

std::string Fixture(const std::string& name) {
  return DllFolder() ? std::string(DllFolder()) + "/" + name + ".dll"
                     : std::string(STARGARDEN_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

// A copy of a fixture under a name of this test process's own, so that the
// children of check found for it are this process's and not another copy's.
std::string OwnCopy(const std::string& fixture) {
  const std::string copy =
      testing::TempDir() + std::to_string(getpid()) + "-" + fixture + (DllFolder() ? ".dll" : ".so");
  std::filesystem::copy_file(Fixture(fixture), copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// The children of check still running for this plugin.
int ChildrenLeft(const std::string& plugin) {
  int left = 0;
  DIR* proc = opendir("/proc");
  for (dirent* entry; (entry = readdir(proc));) {
    std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const bool checking = cmdline.find("__check-group") != std::string::npos ||
                          cmdline.find("stargarden-check-win") != std::string::npos;  // under Wine
    left += checking && cmdline.find(plugin) != std::string::npos;
  }
  closedir(proc);
  return left;
}

struct FaultCase {
  const char* fixture;
  const char* group;
  const char* check;
  const char* said;  // what every failure of the fixture says
  const char* dllSays = nullptr;  // what its DLL's say, where it differs
};

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreCaughtByTheirCheckAndNothingElseFails) {
  const FaultCase& c = GetParam();
#ifdef __SANITIZE_ADDRESS__
  if (std::string(c.check) == "memory") GTEST_SKIP() << "check measures no memory under AddressSanitizer";
#endif
  const std::string copy = OwnCopy(c.fixture);
  const std::string said = DllFolder() && c.dllSays ? c.dllSays : c.said;
  // Wine takes a second or two to start a program when its server is not running yet.
  const Outcome run = Check(copy + " --json --strictness 1 --hang-seconds " + (DllFolder() ? "5" : "3"));
  ASSERT_EQ(run.status, 1) << run.out;
  const json plugin = json::parse(run.out)["plugins"][0];
  EXPECT_EQ(plugin["verdict"], "fail");
  bool caught = false;
  for (const json& check : plugin["checks"]) {
    if (check["status"] != "FAIL") continue;
    caught = caught || (check["group"] == c.group && check["name"] == c.check);
    EXPECT_NE(check["message"].get<std::string>().find(said), std::string::npos) << check.dump();
  }
  EXPECT_TRUE(caught) << run.out;
  EXPECT_EQ(ChildrenLeft(copy), 0);
  std::filesystem::remove(copy);
}

INSTANTIATE_TEST_SUITE_P(
    Check, Faults,
    testing::Values(FaultCase{"QZCheckGlState", "opengl", "ffgl1.5 default state", "blending on"},
                    FaultCase{"QZCheckGlError", "opengl", "ffgl1.5 default state", "GL error 0x500 (GL_INVALID_ENUM)"},
                    FaultCase{"QZCheckLeak", "instances", "memory", "resident memory grows"},
                    FaultCase{"QZCheckCrash", "parameters", "crash", "crashed with SIGSEGV in FF_PROCESSOPENGL at frame",
                              "crashed with EXCEPTION_ACCESS_VIOLATION in FF_PROCESSOPENGL at frame"},
                    FaultCase{"QZCheckHang", "parameters", "hang", "the plugin hangs"},
                    FaultCase{"QZCheckBadId", "load", "information record", "the id is not four printable characters"},
                    FaultCase{"QZCheckDisplay", "parameters", "display texts", "display text is not a terminated text"},
                    FaultCase{"QZCheckDefault", "parameters", "defaults", "default 1.5"},
                    FaultCase{"QZCheckClaims2", "load", "opens", "refused FF_INITIALISE_V2"},
                    FaultCase{"QZCheckBlank", "pictures", "not blank", "draws nothing"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.fixture); });

TEST(Check, AWellBehavedPassThroughPassesEveryCheck) {
  // A budget for this machine: llvmpipe on shared cores takes some 30 ms for a 1280x720 frame of anything.
  const Outcome run = Check(Fixture("QZCheckPassThru") + " --json --strictness 2 --seed 7 --budget-ms 1000");
  ASSERT_EQ(run.status, 0) << run.out;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["seed"], 7);
  const json plugin = document["plugins"][0];
  EXPECT_EQ(plugin["generation"], "1.0");
  EXPECT_EQ(plugin["failed"], 0);
  for (const json& check : plugin["checks"])
    EXPECT_TRUE(check["status"] == "PASS" || check["status"] == "SKIP") << check.dump();
}

TEST(Check, ReportsAsTextWithASummaryAndAsJUnit) {
  const std::string junit = testing::TempDir() + "check-junit.xml";
  const Outcome run = Check(Fixture("QZCheckBlank") + " --only pictures --junit " + junit);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("  FAIL  pictures    not blank"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 passed, 1 failed, 0 warnings, 0 skipped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("QZCheckBlank.so: FAILED"), std::string::npos) << run.out;
  std::ifstream file(junit);
  const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<testsuite name=\"" + Fixture("QZCheckBlank") + "\" tests=\"4\" failures=\"1\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("name=\"not blank\"><failure message="), std::string::npos) << xml;
}

// What a DLL needs that the machine may lack, named with what to install or
// run; a DLL runs in a Windows process only.
TEST(Check, SaysWhatADllNeedsWithStatus2) {
  if (!DllFolder()) GTEST_SKIP() << "no DLLs: STARGARDEN_CHECK_DLLS is not set";
  const std::string dll = Fixture("QZCheckPassThru");
  const struct {
    std::string prefix, arguments, said;
  } cases[] = {{"PATH=/nowhere ", "", "sudo apt install wine wine64"},
               {"DISPLAY= ", "", "run the check under xvfb-run -a"},
               {"", " --in-process", "--in-process takes Linux plugins"}};
  for (const auto& c : cases) {
    const Outcome run = RunShell("env " + c.prefix + STARGARDEN_COMMAND " check " + dll + c.arguments + " 2>&1");
    EXPECT_EQ(run.status, 2) << c.prefix << c.arguments;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
}

TEST(Check, RefusesWhatIsNotAPluginWithStatus2) {
  EXPECT_EQ(Check("/bin/ls").status, 2);                    // an ELF program without plugMain
  EXPECT_EQ(Check(STARGARDEN_COMMAND "-missing.so").status, 2);
  EXPECT_EQ(Check(Fixture("QZCheckPassThru") + " --only colours").status, 2);
}

}  // namespace
