#include "check/CheckChild.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "check/CheckPoint.h"
#include "child/ChildProcess.h"
#include "core/Report.h"

namespace {

// What the child sends: where it is, each check as it ends, and the end of the group.
enum Kind : uint32_t { kPoint = 1, kRecord = 2, kDone = 3 };

constexpr double kSendSeconds = 10;

ChildMessage RecordMessage(const CheckRecord& check) {
  MessageWriter writer(kRecord);
  writer.Add(check.group).Add(check.name).Add(static_cast<int>(check.status)).Add(check.message);
  writer.Add(static_cast<uint32_t>(check.figures.size()));
  for (const auto& [name, value] : check.figures) writer.Add(name).Add(value);
  return writer.Done();
}

CheckRecord ReadRecord(MessageReader& reader) {
  CheckRecord check;
  check.group = reader.TakeString();
  check.name = reader.TakeString();
  check.status = static_cast<CheckStatus>(reader.Take<int>());
  check.message = reader.TakeString();
  for (uint32_t n = reader.Take<uint32_t>(); n > 0; --n) {
    std::string name = reader.TakeString();
    check.figures.push_back({name, reader.Take<double>()});
  }
  return check;
}

std::string Where(const std::string& call, int frame) {
  return "in " + call + (frame > 0 ? " at frame " + std::to_string(frame) : "");
}

// The failed check a child that ended or hung leaves: "crash", "hang" or "exit".
CheckRecord Ending(const std::string& group, const ChildProcess::Reply& reply, const std::string& where, double limit) {
  switch (reply.state) {
    case ChildProcess::State::kSignalled:
      return {group, "crash", CheckStatus::kFail, "the plugin crashed with " + SignalName(reply.code) + " " + where, {}};
    case ChildProcess::State::kHung: {
      char seconds[32];
      snprintf(seconds, sizeof seconds, "%.1f", limit);
      return {group, "hang", CheckStatus::kFail,
              std::string("no progress within ") + seconds + " s " + where + ": the plugin hangs (the child was killed)",
              {}};
    }
    default:
      return {group, "exit", CheckStatus::kFail, "the child " + reply.why + " " + where, {}};
  }
}

}  // namespace

void RunCheckGroupInChild(const std::string& group, const std::string& pluginPath, const CheckOptions& options,
                          double hangSeconds) {
  const double limit = hangSeconds * (options.strictness + 5) / 10;
  ChildProcess child({kCheckGroupMode, group, pluginPath, std::to_string(options.strictness),
                      std::to_string(options.seed), std::to_string(options.budgetMs)});
  std::string call = "the start of the group";
  int frame = 0;
  for (;;) {
    ChildProcess::Reply reply = child.Receive(After(limit));
    if (!reply.message) return Report(Ending(group, reply, Where(call, frame), limit));
    try {
      MessageReader reader(std::move(*reply.message));
      if (reader.Kind() == kDone) return;
      if (reader.Kind() == kRecord) Report(ReadRecord(reader));
      if (reader.Kind() == kPoint) {
        call = reader.TakeString();
        frame = reader.Take<int>();
      }
    } catch (const ProtocolError& e) {
      return Report(CheckRecord{group, "exit", CheckStatus::kFail, std::string("the child broke the protocol: ") + e.what(), {}});
    }
  }
}

int CheckGroupChildMain(int argc, char** argv) {
  if (argc != 7) return 2;
  const int quiet = open("/dev/null", O_WRONLY);  // what plugins print would mix with the report
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  Channel channel = ParentChannel();
  SetCheckPointSink([&](const std::string& call, int frame) {
    channel.Send(MessageWriter(kPoint).Add(call).Add(frame).Done(), After(kSendSeconds));
  });
  SetCheckReporter([&](const CheckRecord& check) { channel.Send(RecordMessage(check), After(kSendSeconds)); });
  CheckOptions options;
  options.strictness = std::stoi(argv[4]);
  options.seed = std::stoull(argv[5]);
  options.budgetMs = std::stod(argv[6]);
  RunCheckGroup(argv[2], argv[3], options);
  channel.Send(MessageWriter(kDone).Done(), After(kSendSeconds));
  _exit(0);  // the parent has all it needs: no teardown of the plugin's statics or of Mesa to wait for
}
