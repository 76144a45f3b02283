/*
 * Moves framed messages and their descriptors over a stream socket, where one message may take
 * several calls in either direction. Each sendmsg or recvmsg is non-blocking and follows a Wait,
 * so the deadline bounds the whole message and not each piece. Send attaches the descriptors to
 * the first piece; Receive reads the header, learns the payload's length from it, and gathers
 * descriptors from whichever piece brings them.
 */
#include "child/ChildMessage.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kMaxFds = 4;
constexpr uint32_t kMaxPayload = 64u << 20;

struct FdRoom {
  alignas(cmsghdr) char room[CMSG_SPACE(kMaxFds * sizeof(int))];
};

void KeepFds(msghdr& received, std::vector<UniqueFd>& fds) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&received); c; c = CMSG_NXTHDR(&received, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The length counts the control header too: on 64-bit Linux two descriptors give (24 - 16) / 4
    // = 2.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof fd, sizeof fd);
      fds.emplace_back(fd);
    }
  }
}

}  // namespace

MessageWriter& MessageWriter::AddFd(int fd) {
  UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) throw ProtocolError(std::string("cannot pass a file descriptor: ") + std::strerror(errno));
  message.fds.push_back(std::move(copy));
  return *this;
}

UniqueFd MessageReader::TakeFd() {
  // Descriptors come out in the order AddFd put them in, each handed over once.
  if (nextFd >= message.fds.size())
    throw ProtocolError("message " + std::to_string(message.kind) + " carries fewer descriptors than expected");
  return std::move(message.fds[nextFd++]);
}

Channel::Outcome Channel::Wait(short events, Deadline deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline != NoDeadline()) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of timing out early. A deadline already
      // past gives 0: poll still looks once, and a ready socket is served.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    pollfd p{socket.Get(), events, 0};
    const int ready = poll(&p, 1, timeout);
    if (ready > 0) return Outcome::kDone;  // readable, writable or hung up: the call that follows tells
    if (ready == 0) return Outcome::kTimedOut;
    // An interrupted poll goes round again with the time recomputed, so signals do not lengthen
    // the wait.
    if (errno != EINTR) return Outcome::kClosed;
  }
}

Channel::Outcome Channel::Send(const ChildMessage& message, Deadline deadline) {
  if (message.fds.size() > kMaxFds) throw ProtocolError("too many descriptors in one message");
  std::vector<uint8_t> bytes = Framed(message);  // not const: iovec takes void*
  FdRoom fdRoom{};
  for (size_t sent = 0; sent < bytes.size();) {
    if (Outcome waited = Wait(POLLOUT, deadline); waited != Outcome::kDone) return waited;
    iovec part{bytes.data() + sent, bytes.size() - sent};
    msghdr m{};
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    if (sent == 0 && !message.fds.empty()) {  // the descriptors go with the first byte
      m.msg_control = fdRoom.room;
      m.msg_controllen = CMSG_SPACE(message.fds.size() * sizeof(int));
      cmsghdr* c = CMSG_FIRSTHDR(&m);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(message.fds.size() * sizeof(int));
      char* data = fdRoom.room + CMSG_LEN(0);  // CMSG_DATA(c), which GCC takes for a 16-byte array
      for (size_t i = 0; i < message.fds.size(); ++i) {
        const int fd = message.fds[i].Get();
        std::memcpy(data + i * sizeof fd, &fd, sizeof fd);
      }
    }
    // MSG_NOSIGNAL turns a vanished peer into an error here instead of a SIGPIPE that would end
    // the process; MSG_DONTWAIT keeps a full socket from blocking past the deadline.
    const ssize_t n = sendmsg(socket.Get(), &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return Outcome::kClosed;
    sent += static_cast<size_t>(n);
  }
  return Outcome::kDone;
}

Channel::Received Channel::Receive(Deadline deadline) {
  Received received{Outcome::kDone, {}};
  MessageHeader header{};
  std::vector<uint8_t>& payload = received.message.payload;
  size_t got = 0;
  for (size_t wanted = sizeof header; got < wanted;) {
    // A timeout partway drops the bytes already read, so the stream no longer stands at the start
    // of a message; ChildProcess ends the child in that case.
    if (Outcome waited = Wait(POLLIN, deadline); waited != Outcome::kDone) return {waited, {}};
    uint8_t* into =
        got < sizeof header ? reinterpret_cast<uint8_t*>(&header) + got : payload.data() + got - sizeof header;
    // Never asks for more than the rest of the header, then the rest of the payload, so the next
    // message's bytes stay in the socket.
    const size_t room = got < sizeof header ? sizeof header - got : wanted - got;
    iovec part{into, room};
    FdRoom fdRoom{};
    msghdr m{};
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = fdRoom.room;
    m.msg_controllen = sizeof fdRoom.room;
    const ssize_t n = recvmsg(socket.Get(), &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return {Outcome::kClosed, {}};
    KeepFds(m, received.message.fds);
    got += static_cast<size_t>(n);
    if (got == sizeof header) {
      // Checked before the resize, so a garbled length cannot ask for gigabytes. A payload of 10
      // raises wanted from 8 to 18; an empty one leaves it at 8 and the loop ends.
      if (header.length > kMaxPayload) throw ProtocolError("a message of " + std::to_string(header.length) + " bytes");
      payload.resize(header.length);
      wanted += header.length;
    }
  }
  received.message.kind = header.kind;
  return received;
}
