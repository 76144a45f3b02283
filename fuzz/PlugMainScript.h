// PlugMainScript.h — any bytes read as a sequence of plugMain calls, the way a
// careless or hostile host could make them: every function code including
// unknown ones; live, stale, null and made-up instance ids; any parameter
// index and any 32 bits as a value; input textures whose sizes claim anything
// up to the GL limit, with zero sizes and handles that name nothing; no input
// at all; instances created and destroyed in any order, several alive at once.
//
// The fuzzer and the corpus replay test play the same bytes the same way:
//
//   PlugMainScript script(plugMain);  // any plugMain, on the current GL context
//   script.Play(data, size);          // instances it made live on into the next Play
//
// Instances live from one Play to the next, as a host keeps them from frame to
// frame, so that a fuzzer spends its time calling them rather than creating
// them, and a long run creates and releases them seldom; the script releases
// those still alive when it is destroyed. A fault found may therefore need
// inputs played before it in the same run, and its reproducer alone may pass.
//
// Pointers the plugin is given always point at real memory of the right type
// (or are null): a host cannot do worse without crashing itself first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "FFGL.h"

using PlugMainFunction = std::function<FFMixed(FFUInt32, FFMixed, FFInstanceID)>;

class PlugMainScript {
 public:
  explicit PlugMainScript(PlugMainFunction plugMain);
  ~PlugMainScript();
  PlugMainScript(const PlugMainScript&) = delete;
  PlugMainScript& operator=(const PlugMainScript&) = delete;

  void Play(const uint8_t* data, size_t size);
  // plugMain calls made so far, over every Play.
  uint64_t Calls() const { return calls; }

 private:
  class Bytes;
  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID id);
  FFInstanceID PickInstance(Bytes& bytes);
  bool SpendLifecycle();  // false when no instance may be created or released now
  void Instantiate(Bytes& bytes);
  void Deinstantiate(Bytes& bytes);
  void SetParameter(Bytes& bytes);
  void Process(Bytes& bytes);
  void AnyCode(Bytes& bytes);

  PlugMainFunction plugMain;
  std::vector<FFInstanceID> live, stale;
  unsigned credit;  // for creating and releasing instances, in 1/kPlaysPerLifecycle steps
  uint64_t calls = 0;
  unsigned texture = 0, framebuffer = 0, colour = 0;
};
