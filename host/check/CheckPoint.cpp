/*
 * Keeps one sink for the whole process; with none set, check points are dropped.
 */
#include "check/CheckPoint.h"

#include <utility>

namespace {

CheckPointSink& Sink() {
  static CheckPointSink sink;
  return sink;
}

}  // namespace

void SetCheckPointSink(CheckPointSink sink) { Sink() = std::move(sink); }

void CheckPoint(const std::string& call, int frame) {
  if (Sink()) Sink()(call, frame);
}
