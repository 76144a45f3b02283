// OscReplies.h — an OSC server on a free port of its own that keeps the
// (path, float) messages sent to it, as a controller receives the live
// session's replies to /query.
//
//   OscReplies replies;
//   lo_send_from(client, replies.server, LO_TT_IMMEDIATE, "/query", "");
//   replies.Drain();     // until nothing more comes
//   replies.received;    // {{"/1/Red", 0.5f}, …, {"/tempo", 120}}
#pragma once

#include <lo/lo.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

class OscReplies {
 public:
  OscReplies() : server(lo_server_new(nullptr, nullptr)) { lo_server_add_method(server, nullptr, "f", Keep, &received); }
  ~OscReplies() { lo_server_free(server); }
  OscReplies(const OscReplies&) = delete;
  OscReplies& operator=(const OscReplies&) = delete;

  // Receives until count messages are kept or none comes for ten seconds.
  void Drain(size_t count = std::numeric_limits<size_t>::max()) {
    while (received.size() < count && lo_server_recv_noblock(server, 10000) > 0) {
    }
  }

  const lo_server server;
  std::vector<std::pair<std::string, float>> received;

 private:
  static int Keep(const char* path, const char*, lo_arg** argv, int, lo_message, void* into) {
    static_cast<std::vector<std::pair<std::string, float>>*>(into)->push_back({path, argv[0]->f});
    return 0;
  }
};
