/*
 * Carries a group call to the child that runs it and the child's results back to the parent. The
 * parent's side turns the call into five strings and reads check records; the child's side parses
 * the strings, runs the group and sends a message for each check point and record as it comes,
 * then a done message last.
 */
#include "check/internal/CheckMessages.h"

#include "check/CheckPoint.h"

ChildMessage CheckRecordMessage(const CheckRecord& check) {
  MessageWriter writer(kCheckRecord);
  writer.Add(check.group).Add(check.name).Add(static_cast<int>(check.status)).Add(check.message);
  // The count goes ahead of the pairs, as ReadCheckRecord takes exactly that many.
  writer.Add(static_cast<uint32_t>(check.figures.size()));
  for (const auto& [name, value] : check.figures) writer.Add(name).Add(value);
  return writer.Done();
}

// Takes the fields in the order and types CheckRecordMessage adds them, so the two must change
// together.
CheckRecord ReadCheckRecord(MessageReader& reader) {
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

std::vector<std::string> CheckGroupArguments(const CheckGroupCall& call) {
  return {call.group, call.plugin, std::to_string(call.options.strictness), std::to_string(call.options.seed),
          std::to_string(call.options.budgetMs)};
}

std::optional<CheckGroupCall> ReadCheckGroupArguments(const std::vector<std::string>& arguments) {
  if (arguments.size() != 5) return std::nullopt;
  try {
    CheckGroupCall call{arguments[0], arguments[1], {}};
    call.options.strictness = std::stoi(arguments[2]);
    call.options.seed = std::stoull(arguments[3]);
    call.options.budgetMs = std::stod(arguments[4]);
    return call;
  } catch (const std::exception&) {
    // The std::sto functions throw on text without a leading number and on numbers out of range;
    // either gives no call.
    return std::nullopt;
  }
}

void RunCheckGroupForParent(const CheckGroupCall& call, const std::function<void(const ChildMessage&)>& send) {
  SetCheckPointSink([&](const std::string& where, int frame) {
    send(MessageWriter(kCheckPoint).Add(where).Add(frame).Done());
  });
  SetCheckReporter([&](const CheckRecord& check) { send(CheckRecordMessage(check)); });
  RunCheckGroup(call.group, call.plugin, call.options);
  send(MessageWriter(kCheckDone).Done());
}
