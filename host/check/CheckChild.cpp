/*
 * Runs a group of checks in a child process and turns what becomes of it into records. The parent
 * loops over the child's messages: records are reported at once, check points are remembered, and
 * a crash, hang or early exit is reported with the last check point as its place. The child's
 * side, CheckGroupChildMain, runs the group and sends those messages over a channel apart from
 * standard output.
 */
#include "check/CheckChild.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "check/internal/CheckMessages.h"

namespace {

constexpr double kSendSeconds = 10;

// Frame 0 stands for a call outside any frame and is left out.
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

CheckChildProgram CheckChildFor(const LibraryFile& file) {
  if (file.kind != LibraryFile::Kind::kLinux64) return WindowsCheckChild(file.kind);
  // On Linux this path leads to the running binary itself, wherever it is installed.
  return {"/proc/self/exe", {kCheckGroupMode}, ChannelAt::kDescriptor3};
}

void RunCheckGroupInChild(const CheckChildProgram& program, const std::string& group, const std::string& pluginPath,
                          const CheckOptions& options, double hangSeconds) {
  // A hangSeconds of 30 gives 30 s at strictness 5, 45 s at 10 and 18 s at 1.
  const double limit = hangSeconds * (options.strictness + 5) / 10;
  std::vector<std::string> arguments = program.arguments;
  for (const std::string& a : CheckGroupArguments({group, pluginPath, options})) arguments.push_back(a);
  ChildProcess child(arguments, program.executable, program.channelAt);
  std::string call = "the start of the group";
  int frame = 0;
  for (;;) {
    // The limit starts anew with each message, so it bounds the silence between messages and not
    // the whole group.
    ChildProcess::Reply reply = child.Receive(After(limit));
    if (!reply.message) return Report(Ending(group, reply, Where(call, frame), limit));
    try {
      MessageReader reader(std::move(*reply.message));
      if (reader.Kind() == kCheckDone) return;
      if (reader.Kind() == kCheckRecord) Report(ReadCheckRecord(reader));
      if (reader.Kind() == kCheckPoint) {
        // Taken in the order they were sent, the call before the frame; kept for the record if the
        // child dies later.
        call = reader.TakeString();
        frame = reader.Take<int>();
      }
      if (reader.Kind() == kCheckCrash)
        return Report(CheckRecord{group, "crash", CheckStatus::kFail,
                                  "the plugin crashed with " + reader.TakeString() + " " + Where(call, frame), {}});
    } catch (const ProtocolError& e) {
      return Report(CheckRecord{group, "exit", CheckStatus::kFail, std::string("the child broke the protocol: ") + e.what(), {}});
    }
  }
}

int CheckGroupChildMain(int argc, char** argv) {
  // Skips the program's name and the mode word, so argc must be at least 2.
  const std::optional<CheckGroupCall> call = ReadCheckGroupArguments(std::vector<std::string>(argv + 2, argv + argc));
  if (!call) return 2;
  const int quiet = open("/dev/null", O_WRONLY);  // what plugins print would mix with the report
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  Channel channel = ParentChannel();
  RunCheckGroupForParent(*call, [&](const ChildMessage& message) { channel.Send(message, After(kSendSeconds)); });
  _exit(0);  // the parent has all it needs: no teardown of the plugin's statics or of Mesa to wait for
}
