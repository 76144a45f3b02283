// CheckReport.h — what `stargarden check` prints: one line per check as it
// ends, then per plugin the summary "N passed, N failed, N warnings, N
// skipped" and a verdict; or with --json one document at the end; and with
// --junit FILE a JUnit XML file CI services show each check from.
//
//   CheckReport report(json);
//   report.StartPlugin(path, "seed 1, strictness 5");   // then the checks arrive through Report(CheckRecord)
//   report.EndPlugin();
//   report.Finish(junitFile);
//
// JSON: {"seed", "strictness", "plugins": [{"plugin", "generation" ("1.5",
// "2.1", or null when it does not start), "passed", "failed", "warnings",
// "skipped", "verdict" ("pass" or "fail"), "checks": [{"group", "name",
// "status" ("PASS", "WARN", "FAIL", "SKIP"), "message", "figures": {name: value}}]}]}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Report.h"

class CheckReport {
 public:
  CheckReport(bool json, uint64_t seed, int strictness);
  void StartPlugin(const std::string& path);
  void Add(const CheckRecord& check);
  void EndPlugin();
  // Prints the JSON document, writes the JUnit file if named; true when no check failed.
  bool Finish(const std::string& junitFile) const;
  // Whether the plugin being checked has failed this check ("load", "opens").
  bool Failed(const std::string& group, const std::string& name) const;

 private:
  struct PluginChecks {
    std::string path, generation;
    std::vector<CheckRecord> checks;
    int Count(CheckStatus status) const;
  };
  bool asJson;
  uint64_t seed;
  int strictness;
  std::vector<PluginChecks> plugins;
};

const char* StatusName(CheckStatus status);
