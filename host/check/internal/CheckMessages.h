// CheckMessages.h — what the child of a check group sends its parent, from
// this binary on Linux and from the Windows check host under Wine alike:
// where it is (each check point), each check as it ends, an exception it
// caught (Windows), and the end of the group. The child's arguments name the
// group, the plugin and the options.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/Check.h"
#include "child/ChildMessage.h"
#include "core/Report.h"

enum CheckMessageKind : uint32_t { kCheckPoint = 1, kCheckRecord = 2, kCheckDone = 3, kCheckCrash = 4 };

ChildMessage CheckRecordMessage(const CheckRecord& check);
CheckRecord ReadCheckRecord(MessageReader& reader);

struct CheckGroupCall {
  std::string group, plugin;
  CheckOptions options;
};
// The arguments that follow the child's mode or program: group, plugin, strictness, seed, budget.
std::vector<std::string> CheckGroupArguments(const CheckGroupCall& call);
// Nothing when they are not five such arguments.
std::optional<CheckGroupCall> ReadCheckGroupArguments(const std::vector<std::string>& arguments);

// The child's work: runs the group, sending every check point and record
// through send as it happens, then the end.
void RunCheckGroupForParent(const CheckGroupCall& call, const std::function<void(const ChildMessage&)>& send);
