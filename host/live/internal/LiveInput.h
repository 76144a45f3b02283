// LiveInput.h — the live mode's pictures: the built-in test pattern, a media
// file played in a loop, or a V4L2 camera through libavdevice.
//
//   LiveInput input("camera");            // /dev/video0; "camera:/dev/video2", "clip.mp4", "pattern"
//   Image picture(640, 360);
//   input.Next(picture);                  // scaled to the picture's size
//
// Throws MediaError naming the file or device and the reason.
#pragma once

#include <optional>
#include <string>

#include "core/Image.h"
#include "core/Types.h"
#include "media/Media.h"

class LiveInput {
 public:
  explicit LiveInput(const std::string& source);

  Size NaturalSize() const;  // the input's own size, 640x360 for the pattern
  double FrameRate() const;  // 30 when the input does not say
  bool IsCamera() const { return !format.empty(); }
  void Next(Image& picture);

 private:
  std::string path, format;  // path empty for the pattern; format "video4linux2" for a camera
  std::optional<MediaReader> reader;
  int patternFrame = 0;
};
