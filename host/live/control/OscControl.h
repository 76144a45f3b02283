// OscControl.h — OSC over UDP: a thread of its own receives datagrams, reads
// them with liblo and queues what they ask for; the GL thread applies them.
//
//   OscControl osc("127.0.0.1", 9000, queue);   // throws UsageError if it cannot listen
//
// Addresses: /EFFECT/PARAMETER value, /EFFECT/PARAMETER/ramp value seconds,
// /EFFECT/restart, /tempo bpm, /tap, /preset/load NAME, /pause [0|1],
// /screenshot and /query, whose reply (to the sender) is every parameter's
// address with its value, and /EFFECT/lost with the frame of a lost plugin.
// Anything else — wrong type tags, unknown addresses, bundles past kMostPerDatagram
// messages or kDeepestBundle levels, datagrams liblo cannot read — is counted
// in the queue's Ignored and dropped.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "live/control/ControlQueue.h"

constexpr size_t kMostPerDatagram = 1024;
constexpr int kDeepestBundle = 4;

// The messages of one datagram (a message or a bundle), without replies;
// false when any part of it is malformed, and then nothing is added.
bool ReadDatagram(const char* data, size_t size, std::vector<ControlMessage>& messages);

class OscControl {
 public:
  OscControl(const std::string& host, int port, ControlQueue& queue);
  ~OscControl();
  OscControl(const OscControl&) = delete;
  OscControl& operator=(const OscControl&) = delete;

  int Port() const { return port; }  // the one chosen when 0 was asked for

 private:
  void Receive();

  ControlQueue& queue;
  int socket = -1, wake = -1;  // wake: an eventfd that ends the thread
  int port = 0;
  std::thread thread;
};
