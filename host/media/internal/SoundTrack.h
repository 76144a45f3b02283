// SoundTrack.h — an input's first audio stream carried into the output
// container beside the rendered video, cut to the rendered range.
//
//   auto sound = SoundTrack::Open("clip.mkv", 12.0, 5.0, container);  // before the header; nullptr: no audio
//   ... sound->WriteUntil(seconds) after each video frame ...
//   sound->Finish();                                                 // before the trailer
//
// The range starts where the video does: the input's first video time plus the
// seek. Packets the container accepts are copied (cut to whole packets, at most
// half a packet off); others are decoded, cut to the sample and re-encoded, as
// Opus in Matroska and WebM and AAC elsewhere. Failures throw MediaError.
#pragma once

#include <memory>
#include <string>

struct AVFormatContext;

class SoundTrack {
 public:
  // Adds the audio stream to output (before its header is written).
  static std::unique_ptr<SoundTrack> Open(const std::string& input, double start, double length,
                                          AVFormatContext* output);
  ~SoundTrack();
  SoundTrack(const SoundTrack&) = delete;
  SoundTrack& operator=(const SoundTrack&) = delete;

  // Muxes the audio up to this time of the output.
  void WriteUntil(double seconds);
  // Muxes the rest of the range and flushes the encoder.
  void Finish();

 private:
  struct State;
  explicit SoundTrack(std::unique_ptr<State> state);
  std::unique_ptr<State> state;
};
