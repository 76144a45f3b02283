/*
 * Writes drawn pictures to video files and window shots to PNG; the writer exists only between
 * Start and Finish, so Write and Finish, which use it unchecked, need a Start before them.
 */
#include "live/internal/Recorder.h"

#include "core/Files.h"
#include "live/internal/Window.h"
#include "render/Effects.h"

std::string FreeName(const std::string& stem, const std::string& extension) {
  for (int n = 1;; ++n) {
    std::string name = stem + "-" + std::to_string(n) + extension;
    if (!FileExists(name)) return name;
  }
}

std::string Recorder::Start(const std::string& stem, Size size, double fps) {
  file = FreeName("out/live-" + stem, ".mp4");
  frame = Image(size.width, size.height);
  writer.emplace(file, size.width, size.height, fps, 0);
  return "recording " + file;
}

std::string Recorder::Finish() {
  try {
    // If this throws, the writer is still dropped, so Recording() turns false and Start can be
    // called again.
    writer->Finish();
  } catch (...) {
    writer.reset();  // its unfinished file goes with it
    throw;
  }
  writer.reset();
  return "wrote " + file;
}

void Recorder::Write(const RenderTarget& picture) {
  // Read gets only a pointer, so the picture must keep the size given to Start.
  picture.Read(frame.rgba.data());
  writer->Write(frame);
}

std::string Recorder::Screenshot(const Window& window, const std::string& file, double fps) {
  Image image = window.Read();
  MediaWriter writer(file, image.width, image.height, fps, 1);
  writer.Write(image);
  writer.Finish();
  return "wrote " + file;
}
