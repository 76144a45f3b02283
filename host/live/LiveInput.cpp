/*
 * Supplies live pictures from a drawn test pattern, a camera or a media file. Without a reader the
 * pattern stands in, with its own size and rate; with one, Next reads through it and reopens a
 * file at its end.
 */
#include "live/internal/LiveInput.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include "render/TestPattern.h"

LiveInput::LiveInput(const std::string& source) {
  if (source == "pattern") return;
  path = source;
  if (source == "camera" || source.rfind("camera:", 0) == 0) {
    avdevice_register_all();
    format = "video4linux2";
    // "camera:" is seven characters, so "camera:/dev/video2" opens /dev/video2.
    path = source == "camera" ? "/dev/video0" : source.substr(7);
  }
  reader.emplace(path, format);
}

Size LiveInput::NaturalSize() const { return reader ? Size{reader->Width(), reader->Height()} : Size{640, 360}; }

double LiveInput::FrameRate() const { return reader && reader->FrameRate() > 0 ? reader->FrameRate() : 30; }

void LiveInput::Next(Image& picture) {
  if (!reader) {
    DrawTestPattern(picture, patternFrame++);
    return;
  }
  if (reader->Read(picture)) return;
  if (IsCamera()) throw MediaError("cannot read " + path + ": the camera stopped sending pictures");
  reader.emplace(path, format);  // from the start again
  // A second failure straight after reopening means there is nothing to loop over, so it throws
  // instead of trying again.
  if (!reader->Read(picture)) throw MediaError("cannot read " + path + ": it holds no frames");
}
