/*
 * Receives UDP datagrams on a thread and turns them into ControlMessages for the queue.
 * ReadDatagram walks nested bundles through ReadElement, which hands each plain message to liblo
 * and then to Read, where path and argument types decide the kind. One bad element drops
 * everything read from its datagram. A query carries a reply function, so the answer is sent by
 * whichever thread applies the message. The destructor wakes the thread, joins it and only then
 * closes the descriptors both were using.
 */
#include "live/control/OscControl.h"

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/Types.h"
#include "live/control/OscAddress.h"

namespace {

// An argument's value, copied out: liblo packs arguments at 4-byte steps, so
// an argument is not always aligned as its union type would need.
template <class T>
T Load(const lo_arg* arg) {
  T value;
  std::memcpy(&value, arg, sizeof value);
  return value;
}

// A number argument of any OSC numeric type, or a switch's T/F; nothing for a
// string or blob, or a number that is not finite.
std::optional<float> Number(char type, const lo_arg* arg) {
  double value;
  switch (type) {
    case LO_FLOAT: value = Load<float>(arg); break;
    case LO_DOUBLE: value = Load<double>(arg); break;
    case LO_INT32: value = Load<int32_t>(arg); break;
    case LO_INT64: value = static_cast<double>(Load<int64_t>(arg)); break;
    case LO_TRUE: value = 1; break;
    case LO_FALSE: value = 0; break;
    default: return std::nullopt;
  }
  // The bound lies far below the largest float, about 3.4e38, so a large double cannot overflow in
  // the cast.
  if (!std::isfinite(value) || std::fabs(value) > 1e30) return std::nullopt;
  return static_cast<float>(value);
}

// Its numbers, if every argument is one and there are as many as allowed.
std::optional<std::vector<float>> Numbers(lo_message message, size_t least, size_t most) {
  const char* types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  size_t count = std::strlen(types);
  if (count < least || count > most) return std::nullopt;
  std::vector<float> numbers;
  for (size_t i = 0; i < count; ++i) {
    std::optional<float> n = Number(types[i], argv[i]);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  return numbers;
}

// The fixed paths are tested before SplitAddress because "/preset/load" would also split into an
// effect and a parameter; with wrong arguments it gives nothing instead of setting one.
std::optional<ControlMessage> Read(const std::string& path, lo_message message) {
  using M = ControlMessage;
  const char* types = lo_message_get_types(message);
  std::optional<std::vector<float>> none = Numbers(message, 0, 0), one = Numbers(message, 1, 1);
  if (path == "/tempo") {
    if (one && (*one)[0] > 0 && (*one)[0] <= 1000) return M{M::kTempo, "", *one};
  } else if (path == "/tap") {
    // The tap is stamped on the receiving thread, so the wait for the next frame does not enter
    // the measured interval.
    if (none) return M{M::kTap, "", {}, {}, std::chrono::steady_clock::now()};
  } else if (path == "/preset/load") {
    if (std::strcmp(types, "s") == 0) return M{M::kLoadPreset, reinterpret_cast<const char*>(lo_message_get_argv(message)[0])};
  } else if (path == "/pause") {
    if (std::optional<std::vector<float>> state = Numbers(message, 0, 1)) return M{M::kPause, "", *state};
  } else if (path == "/screenshot") {
    if (none) return M{M::kScreenshot};
  } else if (path == "/query") {
    if (none) return M{M::kQuery};
  } else if (std::optional<ParameterAddress> address = SplitAddress(path)) {
    if (address->parameter == "restart" && !address->ramp && none) return M{M::kRestart, address->effect};
    if (!address->ramp && one) return M{M::kSet, path, *one};
    std::optional<std::vector<float>> ramp = Numbers(message, 2, 2);
    if (address->ramp && ramp && (*ramp)[1] >= 0 && (*ramp)[1] <= 3600) return M{M::kRamp, path, *ramp};
  }
  return std::nullopt;
}

uint32_t BigEndian(const char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return ntohl(value);
}

// On failure, messages read so far stay in the vector; ReadDatagram takes them back.
bool ReadElement(const char* data, size_t size, int depth, std::vector<ControlMessage>& messages) {
  static const char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
  if (size >= 16 && std::memcmp(data, kBundle, 8) == 0) {  // "#bundle", a time tag, then sized elements
    // The outermost bundle has depth 0, so with a limit of 4 bundles nest four deep and a fifth is
    // refused.
    if (depth >= kDeepestBundle) return false;
    // The time tag is stepped over unread, so elements are not held back until their time. A
    // bundle of exactly 16 bytes succeeds with no messages.
    for (size_t at = 16; at < size;) {
      if (size - at < 4) return false;
      size_t length = BigEndian(data + at);
      at += 4;
      // Comparing with size - at avoids an overflowing sum: with size 40 and at 20, a length of 21
      // is refused before its bytes are read.
      if (length > size - at || !ReadElement(data + at, length, depth + 1, messages)) return false;
      at += length;
    }
    return true;
  }
  // An element of length zero may point just past the datagram, so size is tested before data[0]
  // is read.
  if (messages.size() >= kMostPerDatagram || size == 0 || data[0] != '/') return false;
  int result = 0;
  std::unique_ptr<std::remove_pointer_t<lo_message>, void (*)(lo_message)> message(
      lo_message_deserialise(const_cast<char*>(data), size, &result), lo_message_free);
  if (!message) return false;
  std::optional<ControlMessage> read = Read(data, message.get());  // the path is the first string
  if (!read) return false;
  messages.push_back(std::move(*read));
  return true;
}

}  // namespace

bool ReadDatagram(const char* data, size_t size, std::vector<ControlMessage>& messages) {
  size_t before = messages.size();
  if (ReadElement(data, size, 0, messages)) return true;
  messages.resize(before);
  return false;
}

OscControl::OscControl(const std::string& host, int wanted, ControlQueue& controls) : queue(controls) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  std::string where = host + ":" + std::to_string(wanted);
  if (int failure = getaddrinfo(host.c_str(), std::to_string(wanted).c_str(), &hints, &found))
    throw UsageError("--osc: cannot listen on " + where + ": " + gai_strerror(failure));
  // Non-blocking, because Receive reads until recvfrom fails; a blocking call would keep it from
  // noticing wake.
  socket = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int bound = socket < 0 ? -1 : bind(socket, found->ai_addr, found->ai_addrlen);
  // Saved at once, since freeaddrinfo and close may change errno.
  int error = errno;
  freeaddrinfo(found);
  if (bound != 0) {
    // A throwing constructor runs no destructor, so the socket is closed by hand.
    if (socket >= 0) close(socket);
    throw UsageError("--osc: cannot listen on " + where + ": " + std::strerror(error));
  }
  int buffer = 4 << 20;  // room for a burst while the thread is not running
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // Port 0 lets the system choose, so the real port is read back from the bound socket.
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  wake = eventfd(0, EFD_CLOEXEC);
  // Started last, because Receive uses socket and wake straight away.
  thread = std::thread(&OscControl::Receive, this);
}

OscControl::~OscControl() {
  uint64_t one = 1;
  if (write(wake, &one, sizeof one) != sizeof one) thread.detach();  // cannot happen with a fresh eventfd
  if (thread.joinable()) thread.join();
  close(wake);
  close(socket);
}

void OscControl::Receive() {
  std::vector<char> datagram(65536);
  std::vector<ControlMessage> messages;
  pollfd watched[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
  while (poll(watched, 2, -1) >= 0 && !(watched[1].revents & POLLIN)) {
    for (;;) {
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      ssize_t size = recvfrom(socket, datagram.data(), datagram.size(), MSG_TRUNC,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (size < 0) break;  // nothing more for now
      messages.clear();
      // MSG_TRUNC makes recvfrom return the full length even when the buffer was too short, so a
      // cut datagram shows by its size. A rejected datagram counts once, however many messages it
      // held.
      if (static_cast<size_t>(size) > datagram.size() || !ReadDatagram(datagram.data(), size, messages)) {
        queue.Ignore();
        continue;
      }
      for (ControlMessage& m : messages) {
        // Each value goes out as a datagram of its own, without waiting and without a check, so
        // some may be dropped when the send buffer is full. The function copies the sender's
        // address and the descriptor, and has to run before the destructor closes that socket.
        if (m.kind == ControlMessage::kQuery)
          m.reply = [fd = socket, from, fromLength](const AddressValues& values) {
            for (const auto& [address, value] : values) {
              lo_message reply = lo_message_new();
              lo_message_add_float(reply, value);
              size_t size = 0;
              void* bytes = lo_message_serialise(reply, address.c_str(), nullptr, &size);
              sendto(fd, bytes, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from), fromLength);
              std::free(bytes);
              lo_message_free(reply);
            }
          };
        queue.Push(std::move(m));
      }
    }
  }
}
