// Media.h — pictures in and out through the FFmpeg libraries.
//
// MediaReader decodes a video file, a still image or a numbered image
// sequence ("shots/frame_%04d.png") frame by frame, turned upright as its
// display matrix says (phone video) and scaled to the size asked for;
// Width() and Height() are the upright size. MediaWriter encodes by the
// output name: .png gives one PNG for a single frame, else a numbered sequence
// (name_0001.png…, or the name's own %d pattern), opaque unless the png codec
// is named; anything else is a video container FFmpeg knows by its extension
// (.mp4: H.264, .webm: VP9, or the codec named in OutputOptions, with the
// effect's alpha where it keeps one; still-image names such as .jpg are
// refused), with the sound of OutputOptions::audioFrom (SoundTrack.h).
// Nothing appears under the final names until Finish():
// the writer works on hidden temporary files and renames them at the end, and
// removes them if it is destroyed unfinished. Folders in the name are made as
// needed.
//
// Failures throw MediaError naming the file and the reason.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Image.h"
#include "core/PluginCrash.h"

struct MediaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MediaReader {
 public:
  // format names an FFmpeg input format to open path with ("video4linux2" for
  // a camera, after avdevice_register_all); empty: guessed from the file.
  explicit MediaReader(const std::string& path, const std::string& format = "");
  ~MediaReader();
  MediaReader(const MediaReader&) = delete;
  MediaReader& operator=(const MediaReader&) = delete;

  int Width() const { return width; }
  int Height() const { return height; }
  double FrameRate() const { return frameRate; }  // 0 when the file does not say
  long FrameCount() const { return frameCount; }  // an estimate; 0 when unknown
  // Starts reading at the first frame at or after this time.
  void Seek(double seconds);
  // The next frame scaled to image's size; false at the end of the input.
  bool Read(Image& image);

 private:
  struct State;
  std::unique_ptr<State> state;
  std::string path;
  int width = 0, height = 0;
  double frameRate = 0;
  long frameCount = 0;
};

// How a video is written beyond its name and size.
struct OutputOptions {
  std::string codec;      // a name from Codecs.h; empty: the container's default
  std::string quality;    // low, medium, high or best; empty: the codec's default
  std::string audioFrom;  // the file whose first audio stream goes along (SoundTrack.h); empty: none
  double audioStart = 0;  // seconds into it where the video starts
};

class MediaWriter {
 public:
  MediaWriter(const std::string& path, int width, int height, double fps, int frames,
              const OutputOptions& options = {});
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  void Write(const Image& image);
  // Flushes the encoder and moves every file to its final name.
  void Finish();
  // The files written (the final names).
  const std::vector<std::string>& Files() const { return finals; }
  // "libx264", "png", …
  std::string Encoder() const;

 private:
  // Closes the encoder and removes the temporary files.
  void Discard();

  struct State;
  std::unique_ptr<State> state;
  std::vector<std::string> finals, temporaries;
  std::optional<UnfinishedFiles> unfinished;  // removed even if a plugin crashes the command
  bool finished = false;
};

// Silences FFmpeg's own log but keeps its last error line, which the messages
// of MediaError add to the reason; the command calls it once at start.
void KeepFfmpegErrors();

// The name a file is written under until it is complete: ".NAME.part" in the
// same folder.
std::string TemporaryName(const std::string& path);
// The file names of a PNG output of this many frames.
std::vector<std::string> PngNames(const std::string& path, int frames);
