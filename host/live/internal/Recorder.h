// Recorder.h — what the live session writes: a recording of the pictures the
// chain draws (R), through render's writer, so a file appears only when
// complete, and screenshots of the window (S). Files go to out/ under the
// first free number: out/live-QZTunnel-1.mp4, out/live-QZTunnel-1.png.
//
//   recorder.Start("QZTunnel", {640, 360}, 30);   // "recording out/live-QZTunnel-1.mp4"
//   recorder.Write(chain.Output());                // every frame drawn
//   recorder.Finish();                              // "wrote out/live-QZTunnel-1.mp4"
#pragma once

#include <optional>
#include <string>

#include "core/Image.h"
#include "core/Textures.h"
#include "core/Types.h"
#include "media/Media.h"

class Window;

// "out/live-QZTunnel-3.png": the first number not taken yet.
std::string FreeName(const std::string& stem, const std::string& extension);

class Recorder {
 public:
  bool Recording() const { return writer.has_value(); }
  // Each returns the line to show; failures throw MediaError (an unfinished
  // file is removed with its writer).
  std::string Start(const std::string& stem, Size size, double fps);
  std::string Finish();
  void Write(const RenderTarget& picture);
  // The window as drawn for the frame not yet shown, saved as a PNG.
  static std::string Screenshot(const Window& window, const std::string& file, double fps);

 private:
  std::optional<MediaWriter> writer;
  std::string file;
  Image frame;
};
