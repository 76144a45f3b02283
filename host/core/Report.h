// Report.h — the one way the host's libraries tell the user something that is
// not a failure (failures are exceptions). The libraries never print: the
// command installs a reporter that decides what reaches the console, and a
// test installs one that keeps the messages.
//
//   SetReporter([](Message kind, const std::string& text) { … });
//   Report(Message::kWarning, "QZTunnel: \"Diameter\" set to 2, …");
//
// `stargarden check` reports each check it ends the same way, as a record:
//
//   SetCheckReporter([](const CheckRecord& check) { … });
//   Report(CheckRecord{"instances", "memory", CheckStatus::kPass, "…", {{"growthPerCycleKiB", 0.4}}});
//
// Reports may come from the render's threads; the reporter is installed
// before any work starts and must take calls from any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class Message {
  kNote,         // what the user should know about the result: "wrote out/a.mp4", a size rounded down
  kWarning,      // something asked for that works, but maybe not as meant
  kError,        // a failure the live window recovered from: shown on its panel, the session goes on
  kStep,         // a step of a long job: "gallery: out/gallery/tunnel.mp4"
  kProgress,     // how far one render is; each replaces the one before
  kProgressEnd,  // the progress line is complete (text empty)
  kPluginLine,   // a line a plugin logged itself, after its file name: "Gradients.so: Created Add mixer"
};

using Reporter = std::function<void(Message kind, const std::string& text)>;

// Installs the reporter (none: messages are dropped); returns the one it replaces.
Reporter SetReporter(Reporter reporter);
void Report(Message kind, const std::string& text);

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
