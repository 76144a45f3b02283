/*
 * Collects check records by plugin and gives them out as text lines while they arrive, as one JSON
 * document at the end, and as an optional JUnit file. Calls run StartPlugin, Add for each record,
 * EndPlugin, then Finish once after the last plugin. Add, Failed and EndPlugin work on the plugin
 * started last, so one must have been started. In JSON mode this class prints nothing but the
 * document, which keeps the output parseable.
 */
#include "cli/CheckReport.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/Plugin.h"
#include "core/Types.h"

namespace {

using json = nlohmann::ordered_json;

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // XML 1.0 forbids most control characters, so those below 0x20 except the newline become
      // spaces. The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
      // negative, compare below 0x20 and be lost.
      default: out += static_cast<unsigned char>(c) < 0x20 && c != '\n' ? ' ' : c;
    }
  }
  return out;
}

// The API version a passed "opens" check carries.
std::string Generation(const CheckRecord& check) {
  double major = 0, minor = 0;
  for (const auto& [name, value] : check.figures) {
    if (name == "apiMajor") major = value;
    if (name == "apiMinor") minor = value;
  }
  // A major version of 0 means the figure was not there; the empty text becomes null in the JSON
  // document.
  return major ? ApiVersionText(static_cast<FFUInt32>(major), static_cast<FFUInt32>(minor)) : "";
}

}  // namespace

const char* StatusName(CheckStatus status) {
  switch (status) {
    case CheckStatus::kPass: return "PASS";
    case CheckStatus::kWarn: return "WARN";
    case CheckStatus::kFail: return "FAIL";
    case CheckStatus::kSkip: return "SKIP";
  }
  return "";
}

CheckReport::CheckReport(bool jsonDocument, uint64_t seed, int strictness) : asJson(jsonDocument), seed(seed), strictness(strictness) {}

int CheckReport::PluginChecks::Count(CheckStatus status) const {
  int n = 0;
  for (const CheckRecord& c : checks) n += c.status == status;
  return n;
}

void CheckReport::StartPlugin(const std::string& path) {
  plugins.push_back({path, "", {}});
  if (!asJson)
    std::printf("%s (strictness %d, seed %llu)\n", path.c_str(), strictness, static_cast<unsigned long long>(seed));
}

void CheckReport::Add(const CheckRecord& check) {
  PluginChecks& plugin = plugins.back();
  plugin.checks.push_back(check);
  // Only a passed "opens" sets the generation, so a plugin that fails to open keeps an empty one.
  if (check.group == "load" && check.name == "opens" && check.status == CheckStatus::kPass)
    plugin.generation = Generation(check);
  if (!asJson)
    std::printf("  %s  %-11s %-28s %s\n", StatusName(check.status), check.group.c_str(), check.name.c_str(),
                check.message.c_str());
  // Flushed at each record, so the line shows while the next check runs and is not lost from the
  // buffer if an in-process check crashes.
  std::fflush(stdout);
}

void CheckReport::EndPlugin() {
  const PluginChecks& p = plugins.back();
  if (asJson) return;
  const int failed = p.Count(CheckStatus::kFail), warnings = p.Count(CheckStatus::kWarn);
  std::printf("  %d passed, %d failed, %d warnings, %d skipped\n", p.Count(CheckStatus::kPass), failed, warnings,
              p.Count(CheckStatus::kSkip));
  // Failures outrank warnings: one failure and two warnings print FAILED.
  std::printf("%s: %s\n\n", p.path.c_str(),
              failed ? "FAILED" : warnings ? "passed, with warnings" : "passed");
}

// False also when no such record exists, so it does not prove that the check passed.
bool CheckReport::Failed(const std::string& group, const std::string& name) const {
  for (const CheckRecord& c : plugins.back().checks)
    if (c.group == group && c.name == name && c.status == CheckStatus::kFail) return true;
  return false;
}

bool CheckReport::Finish(const std::string& junitFile) const {
  // Only failed checks turn this false; warnings and skips do not, and a report without plugins
  // passes.
  bool allPassed = true;
  json document = {{"seed", seed}, {"strictness", strictness}, {"plugins", json::array()}};
  std::string suites;
  for (const PluginChecks& p : plugins) {
    const bool passed = p.Count(CheckStatus::kFail) == 0;
    allPassed = allPassed && passed;
    json checks = json::array();
    std::string cases;
    for (const CheckRecord& c : p.checks) {
      json figures = json::object();
      for (const auto& [name, value] : c.figures) figures[name] = value;
      checks.push_back({{"group", c.group}, {"name", c.name}, {"status", StatusName(c.status)},
                        {"message", c.message}, {"figures", figures}});
      cases += "    <testcase classname=\"" + XmlEscaped(p.path + "." + c.group) + "\" name=\"" + XmlEscaped(c.name) + "\">";
      if (c.status == CheckStatus::kFail) cases += "<failure message=\"" + XmlEscaped(c.message) + "\"/>";
      if (c.status == CheckStatus::kSkip) cases += "<skipped message=\"" + XmlEscaped(c.message) + "\"/>";
      // Passes and warnings both come out as successful cases, so the status is written into the
      // case's output to keep them apart.
      if (c.status != CheckStatus::kFail && c.status != CheckStatus::kSkip)
        cases += "<system-out>" + std::string(StatusName(c.status)) + ": " + XmlEscaped(c.message) + "</system-out>";
      cases += "</testcase>\n";
    }
    document["plugins"].push_back({{"plugin", p.path},
                                   {"generation", p.generation.empty() ? json(nullptr) : json(p.generation)},
                                   {"passed", p.Count(CheckStatus::kPass)}, {"failed", p.Count(CheckStatus::kFail)},
                                   {"warnings", p.Count(CheckStatus::kWarn)}, {"skipped", p.Count(CheckStatus::kSkip)},
                                   {"verdict", passed ? "pass" : "fail"}, {"checks", checks}});
    // Put together after its cases because the opening tag carries their counts: ten records with
    // one failure and two skips give tests="10" failures="1" skipped="2".
    suites += "  <testsuite name=\"" + XmlEscaped(p.path) + "\" tests=\"" + std::to_string(p.checks.size()) +
              "\" failures=\"" + std::to_string(p.Count(CheckStatus::kFail)) + "\" skipped=\"" +
              std::to_string(p.Count(CheckStatus::kSkip)) + "\">\n" + cases + "  </testsuite>\n";
  }
  // Printed before the JUnit file is written, so the document is out even if that file cannot be.
  if (asJson) std::printf("%s\n", document.dump(2).c_str());
  if (!junitFile.empty()) {
    std::ofstream out(junitFile);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n" << suites << "</testsuites>\n";
    // Tested after writing, so a file that could not be opened is noticed here as well.
    if (!out) throw UsageError("cannot write " + junitFile);
  }
  return allPassed;
}
