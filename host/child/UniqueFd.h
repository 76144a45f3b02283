// UniqueFd.h — a file descriptor owned by one object: closed with it.
#pragma once

#include <unistd.h>

#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd(fd) {}
  ~UniqueFd() { Reset(); }
  // The source is left at -1, so only the new owner closes the descriptor.
  UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it holds.
    if (this != &other) {
      Reset();
      fd = std::exchange(other.fd, -1);
    }
    return *this;
  }

  int Get() const { return fd; }
  // 0 is a valid descriptor, so only negative values count as empty.
  explicit operator bool() const { return fd >= 0; }
  int Release() { return std::exchange(fd, -1); }
  void Reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

 private:
  int fd = -1;
};
