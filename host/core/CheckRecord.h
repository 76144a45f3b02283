// CheckRecord.h — the part of the reporting interface (Report.h) that
// `stargarden check` reports through: one record per check as it ends. Apart
// from Report.h so that code speaking to a child process (whose messages are
// child/Message.h's) can report checks too.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class CheckStatus { kPass, kWarn, kFail, kSkip };

// One check of a plugin: its group ("load", "instances", …), its name, how it
// ended, one line saying what was seen, and figures such as a time in
// milliseconds or a growth in KiB, by name.
struct CheckRecord {
  std::string group, name;
  CheckStatus status;
  std::string message;
  std::vector<std::pair<std::string, double>> figures;
};

using CheckReporter = std::function<void(const CheckRecord&)>;

CheckReporter SetCheckReporter(CheckReporter reporter);
void Report(const CheckRecord& check);
