// Pipeline.h — what the render loop's stages share when each runs on its own
// thread: a ring of a few frames between two stages, and the group of stage
// threads that stops every stage at the first failure.
//
//   FrameRing<Image> decoded(3, Image(w, h));   // allocated once: no allocation per frame
//   Stages stages({&decoded});
//   stages.Start([&] { for (...) { Image* f = decoded.ToFill(); if (!f) return; Decode(*f); decoded.Filled(); } });
//   for (...) { Image* f = decoded.ToUse(); if (!f) break; Draw(*f); decoded.Used(); }
//   stages.Finish();   // joins; rethrows the first failure of any stage
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed ring of frames between one producer and one consumer: the producer
// fills the free frames in turn and the consumer uses them in the same order,
// so frames are neither reordered, dropped nor repeated. Both sides wait while
// the ring is full or empty; Stop() wakes them for good, with nullptr.
template <typename Frame>
class FrameRing {
 public:
  FrameRing(size_t size, const Frame& prototype) : frames(size, prototype) {}

  Frame* ToFill() { return Wait([&] { return filled - used < frames.size(); }, filled); }
  void Filled() { Advance(filled); }
  Frame* ToUse() { return Wait([&] { return filled > used; }, used); }
  void Used() { Advance(used); }
  void Stop() {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    changed.notify_all();
  }

 private:
  template <typename Ready>
  Frame* Wait(Ready ready, size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return stopped || ready(); });
    return stopped ? nullptr : &frames[count % frames.size()];
  }
  void Advance(size_t& count) {
    std::lock_guard<std::mutex> hold(lock);
    ++count;
    changed.notify_all();
  }

  std::vector<Frame> frames;
  std::mutex lock;
  std::condition_variable changed;
  size_t filled = 0, used = 0;  // frames handed on and handed back since the start
  bool stopped = false;
};

// Threads of one render. The first exception of any stage (the calling
// thread's too, through Fail) is kept and every ring is stopped, so the other
// stages return at their next wait; Finish() joins them and rethrows it.
class Stages {
 public:
  explicit Stages(std::vector<std::function<void()>> stopRings) : stopRings(std::move(stopRings)) {}
  ~Stages() {
    StopAll();
    for (std::thread& t : threads) t.join();
  }

  void Start(std::function<void()> stage) {
    threads.emplace_back([this, stage = std::move(stage)] {
      try {
        stage();
      } catch (...) {
        Fail(std::current_exception());
      }
    });
  }
  void Fail(std::exception_ptr failure) {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (!first) first = failure;
    }
    StopAll();
  }
  void Finish() {
    for (std::thread& t : threads) t.join();
    threads.clear();
    if (first) std::rethrow_exception(first);
  }

 private:
  void StopAll() {
    for (auto& stop : stopRings) stop();
  }

  std::vector<std::function<void()>> stopRings;
  std::vector<std::thread> threads;
  std::mutex lock;
  std::exception_ptr first;
};
