// ControlQueue.h — what controllers ask of the live session, handed from the
// threads that receive it (OSC, MIDI) to the GL thread, which takes all of it
// at the start of a frame: a frame sees one consistent set of values, and
// neither side ever waits on the other for longer than a swap of two vectors.
//
//   queue.Push({ControlMessage::kSet, "/1/Red", {0.9f}});   // any thread
//   for (const ControlMessage& m : queue.Take()) …          // the GL thread
//
// The queue holds at most kCapacity messages: a flood beyond it is dropped
// and counted with the malformed ones (Ignore), not buffered without end.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Every address with its current value, for an OSC query's reply.
using AddressValues = std::vector<std::pair<std::string, float>>;

struct ControlMessage {
  enum Kind {
    kSet,         // address, numbers {value}
    kRamp,        // address, numbers {value, seconds}
    kTempo,       // numbers {beats per minute}
    kTap,         // time: when the tap arrived
    kLoadPreset,  // text: the name sent
    kPause,       // numbers: {} toggles, {0} resumes, {1} pauses
    kScreenshot,
    kQuery,  // reply: sends every address and value back
    kMidi,   // midi: the bytes of one MIDI message (status, data, data)
    kRestart,  // text: the effect whose plugin starts again (an address's EFFECT)
  } kind;
  std::string text{};
  std::vector<float> numbers{};
  std::array<uint8_t, 3> midi{};
  std::chrono::steady_clock::time_point time{};
  std::function<void(const AddressValues&)> reply{};
};

class ControlQueue {
 public:
  static constexpr size_t kCapacity = 16384;

  // False (and counted as ignored) when the queue is full.
  bool Push(ControlMessage message);
  // Everything pushed since the last Take, in order.
  std::vector<ControlMessage> Take();

  void Ignore() { ++ignored; }
  // Messages pushed (queued or dropped), and those ignored: malformed, unknown, dropped.
  uint64_t Received() const { return received; }
  uint64_t Ignored() const { return ignored; }

 private:
  std::mutex mutex;
  std::vector<ControlMessage> pending;
  std::atomic<uint64_t> received{0}, ignored{0};
};
