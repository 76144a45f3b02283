// PluginProtocol.h — what a parent says to a plugin in a child process
// (RemoteInstance) and how the child (PluginHost) answers. Calls marked "→"
// are answered with kDone and what follows the arrow, or with kFailed and a
// message; the others are not answered, so a frame's settings cost no round trip.
#pragma once

#include <cstdint>
#include <vector>

#include "child/PluginHost.h"
#include "child/ChildMessage.h"
#include "core/Plugin.h"

enum PluginCall : uint32_t {
  kInstantiate = 1,  // width, height, powerOfTwo (uint8) → the instance's parameters
  kPictures,         // input count, width, height; descriptors: each input's shared picture, then the output's
  kSet,              // index, value
  kSetText,          // index, text
  kTick,             // seconds (double), bpm (float)
  kGet,              // index → value
  kDisplay,          // index → shown (uint8), text
  kResize,           // width, height → accepted (uint8)
  kProcess,          // → FFResult; the inputs read from their shared pictures, the output written to its own
  kTakeEvents,       // → count, the indices whose value changed, changed (uint8), then the parameters when they did
  kRelease,          // → nothing; the child then deinstantiates and ends
  kDone = 100,
  kFailed,  // text
};

void AddParameters(MessageWriter& writer, const std::vector<ParameterInfo>& parameters);
std::vector<ParameterInfo> TakeParameters(MessageReader& reader);
