/*
 * Turns values into payload bytes and back. A string travels as a 32-bit length and its characters
 * without a terminator, so "Amount" takes 4 + 6 = 10 bytes, and a reader must take values in the
 * order and types they were added.
 */
#include "child/ChildMessage.h"

#include <algorithm>

Deadline After(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

MessageWriter& MessageWriter::Add(const std::string& text) {
  Add(static_cast<uint32_t>(text.size()));
  message.payload.insert(message.payload.end(), text.begin(), text.end());
  return *this;
}

const uint8_t* MessageReader::Bytes(size_t count) {
  // The offset never passes the payload's size, so this subtraction cannot wrap, as offset + count
  // could with a huge count.
  if (message.payload.size() - offset < count)
    throw ProtocolError("message " + std::to_string(message.kind) + " is shorter than its reader expects");
  const uint8_t* bytes = message.payload.data() + offset;
  offset += count;
  return bytes;
}

std::string MessageReader::TakeString() {
  const auto length = Take<uint32_t>();
  const auto* bytes = reinterpret_cast<const char*>(Bytes(length));
  return std::string(bytes, length);
}

std::vector<uint8_t> Framed(const ChildMessage& message) {
  const MessageHeader header{static_cast<uint32_t>(message.payload.size()), message.kind};
  std::vector<uint8_t> bytes(sizeof header + message.payload.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  std::copy(message.payload.begin(), message.payload.end(), bytes.begin() + sizeof header);
  return bytes;
}
