// ChildMessage.h — what a parent and its child process say to each other over a
// socket pair: {uint32 length; uint32 kind; payload}, the payload a sequence
// of numbers and strings in the machine's own byte order (both ends run on
// one machine), and file descriptors passed alongside (SCM_RIGHTS). The
// socket's side (Channel, in Channel.cpp) is Linux's only.
//
//   ChildMessage call = MessageWriter(kProcess).Add(frame).Add(1.5f).Add(std::string("Amount")).Done();
//   channel.Send(call, After(1.0));
//   MessageReader reply(channel.Receive(After(1.0)).message);
//   int frame = reply.Take<int>();  std::string name = reply.TakeString();  UniqueFd fd = reply.TakeFd();
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "child/UniqueFd.h"

using Deadline = std::chrono::steady_clock::time_point;
// The deadline this many seconds from now; NoDeadline() waits as long as it takes.
Deadline After(double seconds);
inline Deadline NoDeadline() { return Deadline::max(); }

struct ChildMessage {
  uint32_t kind = 0;
  std::vector<uint8_t> payload;
  std::vector<UniqueFd> fds;
};

// What precedes a message's payload on the wire.
struct MessageHeader {
  uint32_t length;
  uint32_t kind;
};

// The message's bytes as the channel sends them, header first (not its
// descriptors). A child that cannot reach the socket as one (a Windows
// program under Wine, given it as its standard output) writes these itself.
std::vector<uint8_t> Framed(const ChildMessage& message);

// A message that does not hold what its reader takes, or a channel that breaks its framing.
struct ProtocolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MessageWriter {
 public:
  explicit MessageWriter(uint32_t kind) { message.kind = kind; }
  template <class T>
  MessageWriter& Add(T value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "numbers only: strings have AddString");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    message.payload.insert(message.payload.end(), bytes, bytes + sizeof value);
    return *this;
  }
  MessageWriter& Add(const std::string& text);
  // Passes a duplicate of fd: the caller keeps its own.
  MessageWriter& AddFd(int fd);
  ChildMessage Done() { return std::move(message); }

 private:
  ChildMessage message;
};

class MessageReader {
 public:
  explicit MessageReader(ChildMessage message) : message(std::move(message)) {}
  uint32_t Kind() const { return message.kind; }
  template <class T>
  T Take() {
    T value;
    std::memcpy(&value, Bytes(sizeof value), sizeof value);
    return value;
  }
  std::string TakeString();
  UniqueFd TakeFd();

 private:
  const uint8_t* Bytes(size_t count);

  ChildMessage message;
  size_t offset = 0;
  size_t nextFd = 0;
};

// One end of a socket pair. Send and Receive give up at the deadline.
class Channel {
 public:
  explicit Channel(UniqueFd socket) : socket(std::move(socket)) {}
  enum class Outcome { kDone, kClosed, kTimedOut };
  // kClosed when the other end is gone.
  Outcome Send(const ChildMessage& message, Deadline deadline);
  struct Received {
    Outcome outcome;
    ChildMessage message;  // when kDone
  };
  Received Receive(Deadline deadline);
  int Fd() const { return socket.Get(); }

 private:
  Outcome Wait(short events, Deadline deadline);

  UniqueFd socket;
};
