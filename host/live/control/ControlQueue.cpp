/*
 * Hands messages between threads through one vector under a mutex, counting each push, even those
 * refused when it is full.
 */
#include "live/control/ControlQueue.h"

bool ControlQueue::Push(ControlMessage message) {
  std::lock_guard<std::mutex> lock(mutex);
  ++received;
  if (pending.size() >= kCapacity) {
    ++ignored;
    return false;
  }
  pending.push_back(std::move(message));
  return true;
}

std::vector<ControlMessage> ControlQueue::Take() {
  std::vector<ControlMessage> taken;
  std::lock_guard<std::mutex> lock(mutex);
  // Swapping with an empty vector keeps the lock short however many messages wait.
  std::swap(pending, taken);
  return taken;
}
